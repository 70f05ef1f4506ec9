#pragma once
// Minisign signatures (Ed25519): the public-key file, the signature file and the check of a file
// against them, in both the plain form ("Ed", the file itself is signed) and the prehashed form
// ("ED", its BLAKE2b-512 hash is), with the key id and the trusted comment's own signature.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sodium.h>

#include "text/result.hpp"

namespace tovri {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

// From the text of a public-key file (a comment line and the key line), or from the key line
// alone; an error text when it is not one.
Result<MinisignKey> parse_minisign_key(std::string_view text);

// From the text of a signature file.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Incremental check of a prehashed signature, fed the signed bytes as they arrive.
class MinisignHasher {
 public:
  MinisignHasher();
  void update(const void* bytes, std::size_t size);
  std::array<unsigned char, 64> finish();

 private:
  crypto_generichash_state state_;
};

// Success when `signature` by `key` signs the message whose bytes (or BLAKE2b-512 hash, for
// the prehashed form) are given, and its trusted comment; else why not.
Status minisign_check(const MinisignKey& key, const MinisignSignature& signature,
                      std::string_view message_or_hash);

// Checks the file at `path`: the prehashed form is read in pieces; the plain form needs the whole
// file and is refused above `max_plain_bytes`.
Status minisign_check_file(const MinisignKey& key, const MinisignSignature& signature,
                           const std::filesystem::path& path,
                           std::uint64_t max_plain_bytes = 64u * 1024 * 1024);

}  // namespace tovri
