/*
 * Small widgets the window is built from. They are a plain-text label that resizes to its text, a
 * spin box that accepts out-of-range typing and clamps it on correction, and a coloured panel used
 * for the lamps. There is also a radio group that spreads its buttons evenly and keeps one tab
 * stop, and a paint area that hands painting to a callback.
 */
#include "app/widgets.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>

// Texts come from the encoder and the manifest too: shown as written, never as markup.
Label::Label(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    fitToText();
}

void Label::fitToText()
{
    if (!m_autoSize)
        return;
    // The right edge is read before adjustSize changes the width. With right 199 and a new width
    // of 50, x becomes 150, whose right edge is 150 + 50 - 1 = 199.
    const int right = geometry().right();
    adjustSize();
    if (m_anchorRight)
        move(right - width() + 1, y());
}

SpinEdit::SpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State SpinEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    const QString text = input.trimmed();
    // An empty text or a lone sign is Intermediate so typing can go on. A number outside the
    // limits is Intermediate too, not Invalid, so it stays in the box until fixup.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        return QValidator::Invalid;
    return n >= minimum() && n <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

// Runs when the box corrects its text (focus lost, Enter): the nearest limit.
void SpinEdit::fixup(QString &input) const
{
    // With limits 0..100, "250" becomes "100", and "abc" reads as the minimum through
    // valueFromText and becomes "0".
    input = QString::number(qBound(minimum(), valueFromText(input), maximum()));
}

int SpinEdit::valueFromText(const QString &text) const
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : minimum();
}

Panel::Panel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
}

void Panel::setColor(const QColor &c)
{
    // The colour is kept separately so that color() returns what was set.
    m_color = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

void Panel::setBevel(bool lowered)
{
    if (lowered) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    // Tab enters the group at its selected item, as the platform's group does.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Only the newly checked button keeps the tab stop; unchecking changes nothing.
        if (!on)
            return;
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setFocusPolicy(i == id ? Qt::TabFocus : Qt::NoFocus);
    });
}

void RadioGroup::setItems(const QStringList &items)
{
    // The old buttons are deleted and the ids start again at 0, so an id is always the item's
    // index.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        // Until something is checked, the first item holds the group's tab stop.
        b->setFocusPolicy(i == 0 ? Qt::TabFocus : Qt::NoFocus);
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
    layoutButtons();
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (auto *b : m_buttons)
        out << b->text();
    return out;
}

int RadioGroup::itemIndex() const
{
    // checkedId is -1 when no button is checked.
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its checked button directly.
    if (auto *b = m_group->checkedButton()) {
        // Exclusivity is switched off just long enough to clear the checked button, so an index
        // out of range leaves no selection.
        m_group->setExclusive(false);
        b->setChecked(false);
        m_group->setExclusive(true);
    }
}

QRadioButton *RadioGroup::button(int index) const
{
    // An index out of range gives nullptr.
    return m_buttons.value(index);
}

void RadioGroup::resizeEvent(QResizeEvent *e)
{
    QGroupBox::resizeEvent(e);
    layoutButtons();
}

void RadioGroup::layoutButtons()
{
    if (m_buttons.isEmpty())
        return;
    // Items share the height below the caption evenly, as the platform's group does.
    const int top = 14, bottom = 4, left = 5;
    // A height of 98 with three buttons gives (98 - 14 - 4) / 3 = 26, so the buttons start at y
    // 14, 40 and 66. The integer remainder is left below the last button.
    const int h = (height() - top - bottom) / int(m_buttons.size());
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(left, top + i * h, width() - left - 1, h);
}

PaintBox::PaintBox(QWidget *parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent *)
{
    // Without a handler nothing is painted.
    if (!onPaint)
        return;
    QPainter p(this);
    onPaint(p);
}
