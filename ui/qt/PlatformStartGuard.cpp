#include "ui/qt/PlatformStartGuard.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pagescour::ui::qt {
namespace {

// A message handler is a plain function: what it needs lives here, for the one guard.
std::string guardExplanation;
std::vector<std::string> heldMessages;
QtMessageHandler handlerBefore = nullptr;

void HoldOrExplain(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", guardExplanation.c_str());
    std::fflush(stderr);
    // Nothing has been built that needs tearing down, and Qt would abort on return.
    std::_Exit(1);
  }
  heldMessages.push_back(qFormatLogMessage(type, context, message).toStdString());
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(std::string explanation) {
  guardExplanation = std::move(explanation);
  heldMessages.clear();
  handlerBefore = qInstallMessageHandler(HoldOrExplain);
}

PlatformStartGuard::~PlatformStartGuard() {
  qInstallMessageHandler(handlerBefore);
  for (const std::string& message : heldMessages) std::fprintf(stderr, "%s\n", message.c_str());
  heldMessages.clear();
}

}  // namespace pagescour::ui::qt
