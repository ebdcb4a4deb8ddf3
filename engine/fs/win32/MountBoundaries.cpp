// Windows has no pseudo file systems under a drive letter: every drive is a tree of files.
#include "engine/fs/PseudoFileSystems.h"

namespace pagescour::fs {

bool PseudoFileSystemCheck::IsPseudo(std::uint64_t) { return false; }

void PseudoFileSystemCheck::LearnMountTable() {}

}  // namespace pagescour::fs
