#include "app/group_box_style.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// Qt's Windows style lays a group box out the way the window was designed:
// the frame's top line runs through the middle of the caption, which cuts a
// gap into it. Every other control keeps the platform's look.
class GroupBoxFrameStyle final : public QProxyStyle {
public:
    GroupBoxFrameStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
          m_frame(QStyleFactory::create(QStringLiteral("Windows")))
    {
        if (m_frame)
            m_frame->setParent(this);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_GroupBox && m_frame)
            m_frame->drawComplexControl(control, option, painter, widget);
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control == CC_GroupBox && m_frame)
            return m_frame->subControlRect(control, option, sub, widget);
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

private:
    QStyle *m_frame;
};

}   // namespace

QStyle *groupBoxStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new GroupBoxFrameStyle;
        style->setParent(qApp);
    }
    return style;
}
