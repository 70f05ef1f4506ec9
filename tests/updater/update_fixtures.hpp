#pragma once
// Small makers of update archives and minisign signatures for the updater's tests.
#include <sodium.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "text/base64.hpp"

namespace tovri::test {

struct TarMember {
  std::string name;
  std::string bytes;
  char type = '0';
  unsigned mode = 0644;
};

inline std::string tar_of(const std::vector<TarMember>& members) {
  std::string out;
  for (const auto& m : members) {
    char header[512] = {};
    std::snprintf(header, 100, "%s", m.name.c_str());
    std::snprintf(header + 100, 8, "%07o", m.mode);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011zo", m.bytes.size());
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = m.type;
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    out.append(header, 512);
    out += m.bytes;
    out.append((512 - m.bytes.size() % 512) % 512, '\0');
  }
  out.append(1024, '\0');
  return out;
}

inline void write_gzip(const std::filesystem::path& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A minisign secret key without a password (minisign -G -W), from its file.
struct SecretKey {
  std::string key_id;      // 8 bytes
  std::string secret_key;  // 64 bytes
};

inline SecretKey secret_key_of(const std::filesystem::path& path) {
  const std::string text = file_bytes(path);
  const auto line = text.substr(text.find('\n') + 1);
  const std::string bytes = base64_decode(line.substr(0, line.find('\n')));
  // sig alg, kdf alg, checksum alg, salt, ops limit, mem limit, then the key id and the key.
  return {bytes.substr(54, 8), bytes.substr(62, 64)};
}

inline std::string detached(const SecretKey& key, const std::string& message) {
  unsigned char sig[64];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(),
                       reinterpret_cast<const unsigned char*>(key.secret_key.data()));
  return std::string(reinterpret_cast<char*>(sig), 64);
}

// The text of a minisign signature file for `message`.
inline std::string minisign_sign(const SecretKey& key, const std::string& message,
                                 bool prehashed = true,
                                 const std::string& trusted_comment = "timestamp:0\tfile:update") {
  std::string signed_bytes = message;
  if (prehashed) {
    unsigned char hash[64];
    crypto_generichash(hash, 64, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    signed_bytes.assign(reinterpret_cast<char*>(hash), 64);
  }
  const std::string sig = detached(key, signed_bytes);
  const std::string global = detached(key, sig + trusted_comment);
  return "untrusted comment: signature from minisign secret key\n" +
         base64_encode(std::string(prehashed ? "ED" : "Ed") + key.key_id + sig) +
         "\ntrusted comment: " + trusted_comment + "\n" + base64_encode(global) + "\n";
}

inline std::filesystem::path fixture(const char* name) {
  return std::filesystem::path(TOVRI_FIXTURES) / "updater" / name;
}

// Every path below `root` and its file's bytes ("<dir>" for a folder): an installation compared
// before and after an update.
inline std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    out[std::filesystem::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? file_bytes(entry.path()) : std::string("<dir>");
  }
  return out;
}

}  // namespace tovri::test
