#include "ui/qt/QtControls.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <limits>

namespace pagescour::ui::qt {
namespace {

// A picture that reports a click: a press and a release inside it.
class ClickableLabel final : public QLabel {
 public:
  ClickableLabel(QWidget* parent, std::function<void()> onClick)
      : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      onClick_();
    }
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

// Keeps a line edit to one line, as a single-line box does: text pasted or typed with a line
// break in it is cut at the break. Reports a cut that dropped more than blanks.
class SingleLine final : public QValidator {
 public:
  SingleLine(QObject* parent, std::function<void()> onLinesDropped)
      : QValidator(parent), onLinesDropped_(std::move(onLinesDropped)) {}
  State validate(QString& input, int& position) const override {
    const qsizetype lineBreak = input.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (lineBreak < 0) return Acceptable;
    // The box held no break before, so this one came with the text that ends at the cursor.
    const qsizetype insertedEnd = std::max<qsizetype>(position, lineBreak);
    const bool dropsText = !input.mid(lineBreak, insertedEnd - lineBreak).trimmed().isEmpty();
    input = input.left(lineBreak) + input.mid(insertedEnd);
    position = static_cast<int>(lineBreak);
    if (dropsText) onLinesDropped_();
    return Acceptable;
  }

 private:
  std::function<void()> onLinesDropped_;
};

}  // namespace

QtPanelPeer::QtPanelPeer(const QtToolkit& toolkit, Panel& panel)
    : QtPeer(toolkit, panel, new QFrame(ParentWidgetOf(panel))) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
}

QtImagePeer::QtImagePeer(const QtToolkit& toolkit, Image& image)
    : QtPeer(toolkit, image,
             new ClickableLabel(ParentWidgetOf(image), [&image] { image.Click(); })) {
  static_cast<QLabel*>(Widget())->setScaledContents(true);
}

bool QtImagePeer::LoadBitmapResource(const std::string& name) {
  // Resource names are case-blind, as in the program's Windows resources.
  QPixmap bitmap(QStringLiteral(":/") + QString::fromStdString(name).toUpper());
  if (bitmap.isNull()) return false;
  static_cast<QLabel*>(Widget())->setPixmap(bitmap);
  return true;
}

QtLabelPeer::QtLabelPeer(const QtToolkit& toolkit, Label& label)
    : QtPeer(toolkit, label, new QLabel(ParentWidgetOf(label))),
      label_(static_cast<QLabel*>(Widget())),
      layoutBounds_(toolkit.Scaled(label.GetBounds())) {
  SetCaption(label.Caption());
}

void QtLabelPeer::SetCaption(const std::string& caption) {
  label_->setText(FromLocal(caption));
  FitToText();
}

void QtLabelPeer::SetFont(const FontSpec& font) {
  QtPeer::SetFont(font);
  FitToText();
}

void QtLabelPeer::FitToText() {
  const QSize text = label_->sizeHint();
  label_->setGeometry(layoutBounds_.left(), layoutBounds_.top(),
                      std::max(layoutBounds_.width(), text.width()),
                      std::max(layoutBounds_.height(), text.height()));
}

QtCheckBoxPeer::QtCheckBoxPeer(const QtToolkit& toolkit, CheckBox& box)
    : QtPeer(toolkit, box, new QCheckBox(ParentWidgetOf(box))),
      box_(static_cast<QCheckBox*>(Widget())) {
  box_->setText(FromLocal(box.Caption()));
  box_->setChecked(box.Checked());
  QObject::connect(box_, &QCheckBox::toggled, [&box](bool checked) { box.SetChecked(checked); });
}

void QtCheckBoxPeer::SetCaption(const std::string& caption) { box_->setText(FromLocal(caption)); }

void QtCheckBoxPeer::SetChecked(bool checked) {
  const QSignalBlocker quiet(box_);
  box_->setChecked(checked);
}

QtEditPeer::QtEditPeer(const QtToolkit& toolkit, Edit& edit)
    : QtPeer(toolkit, edit, new QLineEdit(ParentWidgetOf(edit))),
      edit_(static_cast<QLineEdit*>(Widget())) {
  // An injected script can be long; the box takes as much as it is given.
  edit_->setMaxLength(std::numeric_limits<int>::max());
  edit_->setValidator(new SingleLine(edit_, [&edit] { edit.LinesDropped(); }));
  edit_->setText(FromLocal(edit.Text()));
  // textEdited comes from the user only; the program's SetText fires the control's event.
  QObject::connect(edit_, &QLineEdit::textEdited,
                   [&edit](const QString& text) { edit.TextEdited(ToLocal(text)); });
}

void QtEditPeer::SetText(const std::string& text) { edit_->setText(FromLocal(text)); }

QtButtonPeer::QtButtonPeer(const QtToolkit& toolkit, Button& button)
    : QtPeer(toolkit, button, new QPushButton(ParentWidgetOf(button))),
      button_(static_cast<QPushButton*>(Widget())) {
  button_->setText(FromLocal(button.Caption()));
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, [&button] { button.Click(); });
}

void QtButtonPeer::SetCaption(const std::string& caption) { button_->setText(FromLocal(caption)); }

}  // namespace pagescour::ui::qt
