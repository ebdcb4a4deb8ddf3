/*
 * Puts Qt widgets behind the toolkit-neutral controls. Each constructor creates the widget under
 * its parent's, copies the control's starting state into it and then connects Qt's signals, so
 * that user input runs back into the control. Changes made by the program come the other way,
 * through the peers' setters, which must not echo them as user input. The signal handlers hold
 * their control by reference, so it must outlive any signal.
 */
#include "ui/qt/QtControls.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <limits>

#include "ui/layer/LineMarks.h"
#include "ui/qt/ClickableLabel.h"

namespace pagescour::ui::qt {
namespace {

// Keeps a line edit to one line without losing any: each line break that text typed or
// pasted brings is shown as the line mark, and the box is told which break the marks stand for.
class LineMarker final : public QValidator {
 public:
  LineMarker(QObject* parent, Edit& edit) : QValidator(parent), edit_(edit) {}
  // Rewrites input in place and accepts whatever it gets; QLineEdit withholds returnPressed while
  // its validator's answer is not Acceptable.
  State validate(QString& input, int& position) const override {
    // The pair comes first in the pattern, so that "\r\n" gives one mark and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    if (!input.contains(lineBreak)) return Acceptable;
    // Told before textEdited delivers the marked text. One "\r\n" anywhere makes every mark stand
    // for "\r\n"; a lone "\r" counts as "\n".
    edit_.LineBreaksPasted(input.contains(QStringLiteral("\r\n")) ? "\r\n" : "\n");
    const QString mark = FromLocal(std::string(LineMark));
    QString marked;
    int newPosition = position;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator matches = lineBreak.globalMatch(input);
         matches.hasNext();) {
      const QRegularExpressionMatch match = matches.next();
      marked += input.mid(at, match.capturedStart() - at) + mark;
      // The cursor moves as the text before it shrinks.
      if (match.capturedEnd() <= position) {
        // With a mark one unit long, "a\r\nb" and the cursor at 4 give 4 - (2 - 1) = 3. Match
        // offsets refer to the unmarked input, so they are compared with the old position.
        newPosition -= static_cast<int>(match.capturedLength() - mark.size());
      }
      at = match.capturedEnd();
    }
    input = marked + input.mid(at);
    position = newPosition;
    return Acceptable;
  }

 private:
  Edit& edit_;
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
  // A missing bitmap leaves the picture shown before in place.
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
  // The font goes in first, because the size hint measured next depends on it.
  QtPeer::SetFont(font);
  FitToText();
}

// Starts from the layout's bounds, not the current geometry, so a label can shrink again: in a 60
// by 12 layout, a text of 80 by 17 gives 80 by 17, and a later one of 40 by 17 gives 60 by 17.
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
  // Without the blocker, toggled would call the control's SetChecked again from inside the
  // program's own change.
  const QSignalBlocker quiet(box_);
  box_->setChecked(checked);
}

QtEditPeer::QtEditPeer(const QtToolkit& toolkit, Edit& edit)
    : QtPeer(toolkit, edit, new QLineEdit(ParentWidgetOf(edit))),
      edit_(static_cast<QLineEdit*>(Widget())) {
  // An injected script can be long; the box takes as much as it is given.
  edit_->setMaxLength(std::numeric_limits<int>::max());
  // The line edit is the validator's parent and deletes it.
  edit_->setValidator(new LineMarker(edit_, edit));
  edit_->setText(FromLocal(edit.Text()));
  // textEdited comes from the user only; the program's SetText fires the control's event.
  QObject::connect(edit_, &QLineEdit::textEdited,
                   [&edit](const QString& text) { edit.TextEdited(ToLocal(text)); });
  QObject::connect(edit_, &QLineEdit::returnPressed, [&edit] { edit.EnterPressed(); });
}

void QtEditPeer::SetText(const std::string& text) { edit_->setText(FromLocal(text)); }

QtButtonPeer::QtButtonPeer(const QtToolkit& toolkit, Button& button)
    : QtPeer(toolkit, button, new QPushButton(ParentWidgetOf(button))),
      button_(static_cast<QPushButton*>(Widget())) {
  button_->setText(FromLocal(button.ShownCaption()));
  // In a dialog, an auto-default button with the focus would also be pressed by Enter.
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, [&button] { button.Click(); });
}

// Adds no mnemonic itself: the caption must arrive in the form ShownCaption gives.
void QtButtonPeer::SetCaption(const std::string& caption) { button_->setText(FromLocal(caption)); }

}  // namespace pagescour::ui::qt
