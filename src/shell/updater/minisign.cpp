/*
 * Parses minisign public-key and signature files into fixed-size fields and verifies Ed25519
 * signatures with libsodium. A check first compares key ids, then verifies the signature over the
 * message (or over its BLAKE2b-512 hash for the prehashed form), then verifies the global
 * signature over the signature bytes followed by the trusted comment. minisign_check_file chooses
 * between streaming the file through MinisignHasher and reading it whole, depending on the
 * signature's form. Every libsodium use first calls sodium_init through ensure_sodium.
 */
#include "shell/updater/minisign.hpp"

#include <cstring>
#include <fstream>
#include <vector>

#include "text/base64.hpp"

namespace tovri {

namespace {

constexpr std::string_view UNTRUSTED = "untrusted comment:";
constexpr std::string_view TRUSTED = "trusted comment: ";

// Only the character set is checked here; the decoded length is checked by each caller.
bool base64_text(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

// The text's lines without their line ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A last line without a line feed is still kept. Text ending in a line feed yields no empty
    // trailing line, because the loop stops once the text is empty.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// sodium_init returns 0 on the first call, 1 if already initialised and -1 on failure, so repeated
// calls are harmless.
bool ensure_sodium() { return sodium_init() >= 0; }

}  // namespace

Result<MinisignKey> parse_minisign_key(std::string_view text) {
  auto lines = lines_of(text);
  // The comment line is optional: a key line given alone also parses.
  if (!lines.empty() && lines.front().substr(0, UNTRUSTED.size()) == UNTRUSTED)
    lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 1 || !base64_text(lines[0]))
    return Error{"the public key is not a minisign key"};
  const std::string bytes = base64_decode(lines[0]);
  // Decoded layout: 2 algorithm bytes "Ed", an 8-byte key id, then the 32-byte public key, 2 + 8 +
  // 32 = 42 bytes.
  if (bytes.size() != 42 || bytes.compare(0, 2, "Ed") != 0) {
    return Error{"the public key is not a minisign Ed25519 key"};
  }
  MinisignKey key;
  std::memcpy(key.key_id.data(), bytes.data() + 2, 8);
  std::memcpy(key.public_key.data(), bytes.data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = lines_of(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // A signature file has exactly four lines: the untrusted comment, the signature, the trusted
  // comment and the global signature. Trailing blank lines are dropped first.
  if (lines.size() != 4 || lines[0].substr(0, UNTRUSTED.size()) != UNTRUSTED ||
      lines[2].substr(0, TRUSTED.size()) != TRUSTED || !base64_text(lines[1]) ||
      !base64_text(lines[3])) {
    return Error{"the signature is not a minisign signature"};
  }
  const std::string sig = base64_decode(lines[1]);
  const std::string global = base64_decode(lines[3]);
  // Signature line: 2 algorithm bytes, an 8-byte key id and a 64-byte signature, 2 + 8 + 64 = 74
  // bytes. The global signature is a bare 64 bytes.
  if (sig.size() != 74 || global.size() != 64)
    return Error{"the signature is not a minisign signature"};
  MinisignSignature out;
  if (sig.compare(0, 2, "ED") == 0) {
    out.prehashed = true;
  } else if (sig.compare(0, 2, "Ed") != 0) {
    return Error{"the signature uses an algorithm other than Ed25519"};
  }
  std::memcpy(out.key_id.data(), sig.data() + 2, 8);
  std::memcpy(out.signature.data(), sig.data() + 10, 64);
  // Only the text after the "trusted comment: " prefix is kept, and that is exactly what the
  // global signature covers.
  out.trusted_comment = std::string(lines[2].substr(TRUSTED.size()));
  std::memcpy(out.global_signature.data(), global.data(), 64);
  return out;
}

MinisignHasher::MinisignHasher() {
  ensure_sodium();
  // An unkeyed BLAKE2b hash with a 64-byte output, matching the hash the prehashed form signs.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignHasher::update(const void* bytes, std::size_t size) {
  crypto_generichash_update(&state_, static_cast<const unsigned char*>(bytes), size);
}

std::array<unsigned char, 64> MinisignHasher::finish() {
  std::array<unsigned char, 64> hash{};
  crypto_generichash_final(&state_, hash.data(), hash.size());
  return hash;
}

Status minisign_check(const MinisignKey& key, const MinisignSignature& signature,
                      std::string_view message_or_hash) {
  if (!ensure_sodium()) return Error{"the signature library could not start"};
  if (signature.key_id != key.key_id) return Error{"the update is signed by another key"};
  // For the prehashed form these bytes are the 64-byte hash, not the file.
  const auto* message = reinterpret_cast<const unsigned char*>(message_or_hash.data());
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_or_hash.size(),
                                  key.public_key.data()) != 0) {
    return Error{"the update's signature does not match"};
  }
  // The trusted comment is signed together with the signature itself.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()),
                     signature.signature.size());
  // The global signature covers the 64 signature bytes followed by the comment text.
  global += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.public_key.data()) != 0) {
    return Error{"the update signature's trusted comment does not match"};
  }
  return {};
}

Status minisign_check_file(const MinisignKey& key, const MinisignSignature& signature,
                           const std::filesystem::path& path, std::uint64_t max_plain_bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"the downloaded update cannot be read"};
  // The key id is compared before reading, so a file signed by another key is refused without
  // hashing it.
  if (signature.key_id != key.key_id) return Error{"the update is signed by another key"};
  if (signature.prehashed) {
    MinisignHasher hasher;
    std::vector<char> buffer(64 * 1024);
    // At end of file read() sets failbit but reports the partial count in gcount, so the last
    // short piece is still hashed before the loop ends.
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      if (in.gcount() > 0) hasher.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // bad() separates a real read error from the normal end of file.
    if (in.bad()) return Error{"the downloaded update cannot be read"};
    const auto hash = hasher.finish();
    return minisign_check(
        key, signature, std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size()));
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return Error{"the downloaded update cannot be read"};
  // The plain form verifies the whole file held in memory. The default limit is 64 MiB.
  if (size > max_plain_bytes)
    return Error{"the update's signature is of the plain form, too large to check"};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uint64_t>(in.gcount()) != size)
    return Error{"the downloaded update cannot be read"};
  return minisign_check(key, signature, bytes);
}

}  // namespace tovri
