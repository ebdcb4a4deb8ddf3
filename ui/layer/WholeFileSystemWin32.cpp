// Implementation here must contain only Windows code: every drive is a tree of its own.
#include "ui/layer/Dialogs.h"

namespace pagescour::ui {

// A drive root such as C:\ is a folder like any other, chosen without a second question.
bool IsWholeFileSystem(const std::string&) { return false; }

}  // namespace pagescour::ui
