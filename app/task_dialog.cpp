/*
 * Builds a modal message dialog with a standard icon, an enlarged instruction line, a wrapped
 * content text and a row of buttons. Each button ends the dialog with its own result code: button
 * i returns FirstButton + i, so the caller maps the result back to its index in the list it
 * passed.
 */
#include "app/task_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TaskDialog::TaskDialog(const QString &caption, const QString &title, const QString &text, Dialogs::Icon icon,
                       const QStringList &buttons, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(true);

    auto *iconLabel = new QLabel(this);
    // Only Warning gets the warning pixmap; any other icon value shows the information one.
    const QStyle::StandardPixmap pixmap =
        icon == Dialogs::Icon::Warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(size, size));
    iconLabel->setAlignment(Qt::AlignTop);

    auto *instruction = new QLabel(title, this);
    instruction->setObjectName(QStringLiteral("instruction"));
    QFont big = instruction->font();
    // The instruction's font is a quarter larger than the dialog's own.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    instruction->setFont(big);
    instruction->setWordWrap(true);
    auto *content = new QLabel(text, this);
    content->setObjectName(QStringLiteral("content"));
    content->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(instruction);
    texts->addWidget(content);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addLayout(texts, 1);

    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = new QPushButton(buttons[i], this);
        // Enter acts on the focused button, as in the platform's own dialogs.
        b->setAutoDefault(true);
        // The index is captured by value, so each button keeps its own result code.
        connect(b, &QPushButton::clicked, this, [this, i] { done(FirstButton + i); });
        row->addWidget(b);
        m_buttons << b;
    }
    if (!m_buttons.isEmpty()) {
        // The first button starts with the focus: Enter right away chooses it.
        m_buttons.first()->setDefault(true);
        m_buttons.first()->setFocus();
    }

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addSpacing(12);
    all->addLayout(row);
    // With a fixed-size constraint the dialog follows its layout's size hint and the user cannot
    // resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(360);
}
