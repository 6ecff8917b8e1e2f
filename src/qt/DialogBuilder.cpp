// SPDX-License-Identifier: MIT
#include "qt/DialogBuilder.h"

#include "qt/AppIcon.h"
#include "qt/DialogFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTreeWidget>

#include <algorithm>

namespace rv::res {

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = QFontInfo(font).pixelSize();
}

QRect DialogUnits::rect(int ux, int uy, int uw, int uh) const
{
    return {x(ux), y(uy), x(uw), y(uh)};
}

// ---- TabControl ----

namespace {
// The platform's style, changed where the templates assume the look of the dialogs they were drawn
// for:
// - the tab row's padding is narrower, so the seven page names fit the width the main window gives
//   them;
// - a group box's frame is a plain line that runs through the middle of its title, with a gap for
//   the title, instead of starting below it: the first row of controls, a few units under the
//   title, then lies inside the frame instead of on its top line.
class TemplateStyle : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The line in the colour of the other frames; the platform's frame would start a line of
        // text lower than the rectangle it is given.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(option->palette.color(QPalette::Window).darker(140));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace) {
            return 12;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_GroupBox && sub == SC_GroupBoxFrame) {
            const QRect title = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
            if (!title.isEmpty()) {
                r.setTop(title.center().y());
            }
        }
        return r;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || group == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionGroupBox frame(*group);
        frame.subControls &= SC_GroupBoxFrame;
        QStyleOptionGroupBox title(*group);
        title.subControls &= ~SubControls(SC_GroupBoxFrame);
        const QRect titleRect = subControlRect(control, option, SC_GroupBoxLabel, widget);
        painter->save();
        painter->setClipRegion(QRegion(option->rect).subtracted(titleRect.adjusted(-2, 0, 2, 0)));
        QProxyStyle::drawComplexControl(control, &frame, painter, widget);
        painter->restore();
        QProxyStyle::drawComplexControl(control, &title, painter, widget);
    }
};

QStyle* TemplateStyleInstance()
{
    static QPointer<TemplateStyle> style;
    if (style == nullptr) {
        style = new TemplateStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
} // namespace

TabControl::TabControl(QWidget* parent) : QWidget(parent), m_tabBar(new QTabBar(this))
{
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setElideMode(Qt::ElideNone);
    m_tabBar->setUsesScrollButtons(false);
    m_tabBar->setStyle(TemplateStyleInstance());
}

QRect TabControl::clientRect() const
{
    constexpr int kTemplateTabRow = 20;
    const int extra = std::max(0, m_tabBar->sizeHint().height() - kTemplateTabRow);
    return rect().adjusted(0, extra, 0, 0);
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tabBar->setGeometry(0, 0, width(), m_tabBar->sizeHint().height());
}

void TabControl::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int top = m_tabBar->sizeHint().height() - 1;
    frame.rect = rect().adjusted(0, top, 0, 0);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = m_tabBar->sizeHint();
    frame.tabBarRect = m_tabBar->tabRect(m_tabBar->currentIndex());
    frame.selectedTabRect = frame.tabBarRect;
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

// ---- UpperCaseTextEdit ----

void UpperCaseTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const QString upper = text.toUpper();
    if (!text.isEmpty() && upper != text) {
        QKeyEvent raised(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&raised);
        event->setAccepted(raised.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- ControlMap ----

QWidget* ControlMap::control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// ---- BuildDialog ----

namespace {

// How far the character cell (the font's pixel size) lies below the top of the font's line.
int CellInset(const QFontMetrics& fm, const QFont& font)
{
    return std::max(0, (fm.height() - QFontInfo(font).pixelSize()) / 2);
}

// A single-line edit gives its text the width the template meant: inside the one-pixel frame a
// pixel of air, the text, and the cursor. On its own a QLineEdit keeps two pixels on each side and
// room for the widest overhang of any glyph of the font (2 px left and 5 px right for ours), so a
// field sized for its text ("02-3C-7A-00-00-00" in the MAC field) would scroll, and its first digit
// would be cut off. The negative margins give that room back; a text longer than the field still
// scrolls.
void FitTextToField(QLineEdit& edit)
{
    const QFontMetrics fm = edit.fontMetrics();
    const int left = std::max(0, -fm.minLeftBearing());
    const int right = std::max(0, -fm.minRightBearing());
    edit.setTextMargins(-(1 + left), 0, -(1 + right), 0);
}

QWidget* Create(const Control& c, QWidget& host, const DialogUnits& du, bool inDialogBox)
{
    const QString text = QString::fromUtf8(c.text);
    QRect r = du.rect(c.x, c.y, c.w, c.h);
    QWidget* w = nullptr;
    switch (c.kind) {
    case Kind::GroupBox: {
        w = new QGroupBox(text, &host);
        w->setStyle(TemplateStyleInstance());
        break;
    }
    case Kind::Label: {
        auto* label = new QLabel(text, &host);
        const QFontMetrics fm = label->fontMetrics();
        if (c.w == 0) {
            r.setWidth(fm.horizontalAdvance(text));
        }
        // A template row of 8 units is one character cell, as tall as the font's pixel size. This
        // font's line is taller than the cell by a few pixels above and below, and its glyphs
        // reach into them: the label takes the whole line, centred on the cell, so its characters
        // sit where the template puts them (level with the text of an edit beside it) and show
        // whole. Likewise a glyph that reaches a pixel beyond its advance ("秒" to the left) gets
        // that pixel; the text itself stays where the template starts it.
        const int inset = CellInset(fm, host.font());
        const QRect ink = fm.tightBoundingRect(text);
        const int overhangLeft = std::max(0, -ink.left());
        const int overhangRight = std::max(0, ink.left() + ink.width() - r.width());
        r.adjust(-overhangLeft, -inset, overhangRight, inset);
        label->setContentsMargins(overhangLeft, 0, 0, 0);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
    }
    case Kind::Edit: {
        if (c.flags & Flag::MultiLine) {
            QPlainTextEdit* e = (c.flags & Flag::UpperCase) ? new UpperCaseTextEdit(&host) : new QPlainTextEdit(&host);
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            e->setReadOnly(c.flags & Flag::ReadOnly);
            w = e;
        } else {
            auto* e = new QLineEdit(&host);
            e->setReadOnly(c.flags & Flag::ReadOnly);
            FitTextToField(*e);
            w = e;
        }
        break;
    }
    case Kind::DropList:
    case Kind::DropCombo: {
        auto* combo = new QComboBox(&host);
        combo->setEditable(c.kind == Kind::DropCombo);
        if (c.items != nullptr) {
            combo->addItems(QString::fromUtf8(c.items).split(QLatin1Char('\n')));
        }
        combo->setCurrentIndex(-1);
        combo->setMaxVisibleItems(std::max(1, (c.h - 14) / 8));
        r.setHeight(combo->sizeHint().height());
        w = combo;
        break;
    }
    case Kind::PushButton: {
        auto* b = new QPushButton(text, &host);
        b->setAutoDefault(false);
        b->setDefault(inDialogBox && (c.flags & Flag::DefaultButton));
        w = b;
        break;
    }
    case Kind::CheckBox: {
        w = new QCheckBox(text, &host);
        break;
    }
    case Kind::ListView: {
        auto* list = new QTreeWidget(&host);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setItemsExpandable(false);
        list->setAllColumnsShowFocus(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setSelectionMode((c.flags & Flag::SingleSelection) ? QAbstractItemView::SingleSelection
                                                                 : QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // No columns until the dialog's logic gives it some.
        list->setColumnCount(0);
        list->header()->setStretchLastSection(false);
        w = list;
        break;
    }
    case Kind::TabControl: {
        w = new TabControl(&host);
        break;
    }
    case Kind::Icon: {
        auto* label = new QLabel(&host);
        label->setPixmap(IconPixmap(32));
        r.setSize({32, 32});
        w = label;
        break;
    }
    }
    w->setGeometry(r);
    w->setEnabled(!(c.flags & Flag::Disabled));
    if (c.id != kNoId) {
        w->setObjectName(QStringLiteral("ctl%1").arg(c.id));
    }
    return w;
}

} // namespace

ControlMap BuildDialog(QWidget& host, const DialogTemplate& tpl)
{
    const QFont font = DialogFont(tpl.pointSize);
    host.setFont(font);
    const DialogUnits du(font);
    const bool inDialogBox = qobject_cast<QDialog*>(&host) != nullptr;
    if (host.isWindow()) {
        host.setWindowTitle(QString::fromUtf8(tpl.caption));
    }
    host.resize(du.x(tpl.w), du.y(tpl.h));

    ControlMap map;
    std::vector<std::pair<QLabel*, int>> buddies;
    std::vector<QWidget*> groups;
    for (const Control& c : tpl.controls) {
        QWidget* w = Create(c, host, du, inDialogBox);
        if (c.id != kNoId) {
            map.add(c.id, w);
        }
        if (c.kind == Kind::GroupBox) {
            groups.push_back(w);
        }
        if (c.kind == Kind::Label && c.buddy != kNoId) {
            buddies.emplace_back(static_cast<QLabel*>(w), c.buddy);
        }
    }
    // A group box only frames the controls over it; it never hides them.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        (*it)->lower();
    }
    for (const auto& [label, id] : buddies) {
        if (QWidget* target = map.control(id)) {
            label->setBuddy(target);
            target->setAccessibleName(label->text());
        }
    }
    for (const Control& c : tpl.controls) {
        if (c.id != kNoId && (c.kind == Kind::PushButton || c.kind == Kind::CheckBox)) {
            map.control(c.id)->setAccessibleName(QString::fromUtf8(c.text));
        }
    }
    return map;
}

} // namespace rv::res
