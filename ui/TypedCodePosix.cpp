// Implementation here must contain only generic POSIX code: the window's UTF-8 is the
// locale's encoding.
#include "ui/TypedCode.h"

namespace pagescour::ui {

std::string CodeFromTyped(const std::string& typed) { return typed; }

}  // namespace pagescour::ui
