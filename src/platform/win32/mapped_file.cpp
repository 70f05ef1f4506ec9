#include "platform/mapped_file.hpp"

namespace tovri {

// A view would stop the agent from truncating its own transcript while it is searched.
std::optional<MappedFile> MappedFile::map(const RegularFile&) { return std::nullopt; }

MappedFile::~MappedFile() = default;

bool MappedFile::intact() const { return true; }

}  // namespace tovri
