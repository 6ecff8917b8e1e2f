// SPDX-License-Identifier: MIT
// Every dialog as its template means it: each text a control shows at start-up, and each text
// of a field's full width (an address, a MAC), lies whole inside the part of the control that
// shows it, and no two controls overlap except a group box around its children. The places of the
// texts follow Qt's own drawing rules for each kind of control, measured with the style's rects
// and the font's glyph outlines.
#include "GuiFixture.h"

#include "pages/GprsParamPage.h"
#include "qt/AboutDlg.h"
#include "res/Resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <cmath>
#include <sstream>

namespace rv::test {
namespace {

using Net = CNetParamPage;

std::string Describe(const QWidget* w)
{
    std::ostringstream out;
    out << w->metaObject()->className();
    if (!w->objectName().isEmpty()) {
        out << " " << w->objectName().toStdString();
    }
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        text = label->text();
    } else if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        text = group->title();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        text = edit->text();
    }
    if (!text.isEmpty()) {
        out << " \"" << text.toStdString() << "\"";
    }
    const QRect r = w->geometry();
    out << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// Where a text is laid out and where it is clipped.
struct TextPlace
{
    QString text;
    QRect layout;                   // the rectangle the text is aligned in
    Qt::Alignment align;            // its alignment there
    QRect visible;                  // what of the control shows the text
    std::optional<qreal> baselineY; // where the control places the baseline itself (line edits)
    std::optional<int> x;           // where the control starts the text itself (line edits)
    int reservedRight = 0;          // pixels the control keeps after the text (a line edit's cursor)
};

TextPlace Place(const QString& text, const QRect& layout, Qt::Alignment align, const QRect& visible)
{
    TextPlace place;
    place.text = text;
    place.layout = layout;
    place.align = align;
    place.visible = visible;
    return place;
}

// The glyphs' outline, placed as the control places the text; empty when it does not fit.
std::optional<std::string> Misfit(const TextPlace& p, const QFontMetrics& fm)
{
    if (p.text.isEmpty()) {
        return std::nullopt;
    }
    const int advance = fm.horizontalAdvance(p.text);
    qreal x = p.layout.left();
    if (p.x) {
        x = *p.x;
    } else if (p.align & Qt::AlignHCenter) {
        x += (p.layout.width() - advance) / 2.0;
    }
    qreal baseline = p.layout.top() + fm.ascent();
    if (p.baselineY) {
        baseline = *p.baselineY;
    } else if (p.align & Qt::AlignVCenter) {
        baseline += (p.layout.height() - fm.height()) / 2.0;
    }
    const QRect ink = fm.tightBoundingRect(p.text);
    const QRectF placedInk(x + ink.left(), baseline + ink.top(), ink.width(), ink.height());
    const QRectF advanceBox(x, placedInk.top(), advance + p.reservedRight, placedInk.height());
    const QRectF needed = placedInk.united(advanceBox);
    const QRectF visible(p.visible);
    const auto inside = [&visible](const QRectF& r) {
        return std::floor(r.left()) >= visible.left() && std::ceil(r.right()) <= visible.right() &&
               std::floor(r.top()) >= visible.top() && std::ceil(r.bottom()) <= visible.bottom();
    };
    if (inside(needed)) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << "\"" << p.text.toStdString() << "\" needs x " << needed.left() << ".." << needed.right() << ", y "
        << needed.top() << ".." << needed.bottom() << "; it shows in x " << visible.left() << ".." << visible.right()
        << ", y " << visible.top() << ".." << visible.bottom();
    return out.str();
}

// A part of a group box (its title, its frame) in the group box's coordinates.
QRect GroupPart(const QGroupBox* g, QStyle::SubControl part)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, part, g);
}

// The place of the text a control shows, in the control's own coordinates.
std::optional<TextPlace> PlaceOf(const QWidget* w)
{
    QStyle* style = w->style();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (!label->pixmap().isNull()) {
            return std::nullopt;
        }
        const int m = label->margin();
        return Place(label->text(), label->contentsRect().adjusted(m, m, -m, -m), label->alignment(), label->rect());
    }
    if (auto* check = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = check->text();
        const QRect area = style->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
        return Place(check->text(), area, Qt::AlignLeft | Qt::AlignVCenter, area.intersected(check->rect()));
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        if (button->autoDefault()) {
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        }
        if (button->isDefault()) {
            opt.features |= QStyleOptionButton::DefaultButton;
        }
        // Inside the bevel, with a pixel of air on each side.
        const QRect area = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        return Place(button->text(), area, Qt::AlignCenter, area.adjusted(1, 0, -1, 0));
    }
    if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        const QRect title = GroupPart(group, QStyle::SC_GroupBoxLabel);
        return Place(group->title(), title, Qt::AlignLeft | Qt::AlignVCenter, title.intersected(group->rect()));
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        return Place(combo->currentText(), field.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, field);
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        // QLineEdit's rules: two pixels inside its contents on each side, room for the font's
        // widest overhang, one pixel for the cursor; the line centred in the contents. A text that
        // needs more scrolls, and may show cut.
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.state |= QStyle::State_Sunken;
        const QRect contents =
            style->subElementRect(QStyle::SE_LineEditContents, &opt, edit).marginsRemoved(edit->textMargins());
        const QRect line = contents.adjusted(2, 0, -2, 0);
        const QFontMetrics fm = edit->fontMetrics();
        const int overhangLeft = std::max(0, -fm.minLeftBearing());
        const int overhangRight = std::max(0, -fm.minRightBearing());
        const QString text = edit->displayText();
        const int lineHeight = std::max(fm.boundingRect(text).height(), fm.height());
        TextPlace place = Place(text, line, Qt::AlignLeft,
                                edit->rect().adjusted(opt.lineWidth, opt.lineWidth, -opt.lineWidth, -opt.lineWidth));
        place.visible = place.visible.intersected(contents);
        place.baselineY = contents.top() + (contents.height() - lineHeight + 1) / 2 + fm.ascent();
        place.reservedRight = 1;
        if (overhangLeft + fm.horizontalAdvance(text) + 1 + overhangRight <= line.width()) {
            place.x = line.left() + overhangLeft;
        } else {
            place.x = line.left() - fm.horizontalAdvance(text); // scrolled: it cannot show whole
        }
        return place;
    }
    return std::nullopt;
}

// The problems of one host's controls (its direct children): texts that do not fit, and overlaps.
std::vector<std::string> LayoutProblems(const QWidget& host, const std::string& name)
{
    std::vector<std::string> problems;
    std::vector<const QWidget*> controls;
    for (const QObject* child : host.children()) {
        auto* w = qobject_cast<const QWidget*>(child);
        if (w != nullptr && !w->isWindow()) {
            controls.push_back(w);
        }
    }
    for (const QWidget* w : controls) {
        if (const std::optional<TextPlace> place = PlaceOf(w)) {
            if (auto misfit = Misfit(*place, w->fontMetrics())) {
                problems.push_back(name + ": " + Describe(w) + ": " + *misfit);
            }
        }
        if (auto* tab = qobject_cast<const res::TabControl*>(w)) {
            if (tab->tabBar()->sizeHint().width() > tab->width()) {
                problems.push_back(name + ": the tab row is wider than " + Describe(w));
            }
        }
    }
    // Inside the frame's lines, clear of the title.
    const auto frames = [](const QWidget* outer, const QWidget* inner) {
        auto* group = qobject_cast<const QGroupBox*>(outer);
        if (group == nullptr) {
            return false;
        }
        const QRect frame = GroupPart(group, QStyle::SC_GroupBoxFrame).adjusted(1, 1, -1, -1).translated(outer->pos());
        const QRect title = GroupPart(group, QStyle::SC_GroupBoxLabel).translated(outer->pos());
        return frame.contains(inner->geometry()) && !title.intersects(inner->geometry());
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* a = controls[i];
            const QWidget* b = controls[j];
            if (a->geometry().intersects(b->geometry()) && !frames(a, b) && !frames(b, a)) {
                problems.push_back(name + ": " + Describe(a) + " overlaps " + Describe(b));
            }
        }
    }
    return problems;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    return all;
}

TEST_F(GuiTest, EveryDialogShowsItsTextsWholeWithoutOverlaps)
{
    std::vector<std::string> problems;
    const auto check = [&problems](const QWidget& host, const std::string& name) {
        const std::vector<std::string> found = LayoutProblems(host, name);
        problems.insert(problems.end(), found.begin(), found.end());
    };

    // Every template as it is built, with its own texts.
    for (const res::DialogTemplate* tpl : res::AllDialogTemplates()) {
        QWidget host;
        res::BuildDialog(host, *tpl);
        check(host, "dialog " + std::to_string(tpl->id));
    }

    // The window as it starts: the pages with their start-up values, the About and progress boxes.
    check(*dlg, "main window");
    for (int i = 0; i < 7; ++i) {
        check(*dlg->page(i), "page of tab " + std::to_string(i));
    }
    CAboutDlg about(dlg.get());
    check(about, "About box");
    check(dlg->progressDlg(), "progress box");

    // Texts as wide as their fields hold.
    struct Full
    {
        QLineEdit* edit;
        const char* text;
    };
    for (const Full& f :
         {Full{qobject_cast<QLineEdit*>(dlg->control(CConfigDlg::IDC_LOCAL_ADDRESS)), "255.255.255.255"},
          {qobject_cast<QLineEdit*>(dlg->control(CConfigDlg::IDC_PORT)), "65535"},
          {netEdit(Net::IDC_STATIC_IP), "255.255.255.255"},
          {netEdit(Net::IDC_SUBNET_MASK), "255.255.255.255"},
          {netEdit(Net::IDC_GATEWAY), "255.255.255.255"},
          {netEdit(Net::IDC_SERVER1_ADDRESS), "255.255.255.255"},
          {netEdit(Net::IDC_SERVER2_ADDRESS), "255.255.255.255"},
          {netEdit(Net::IDC_SERVER1_LISTEN_PORT), "65535"},
          {netEdit(Net::IDC_SERVER1_SOURCE_PORT), "65535"},
          {netEdit(Net::IDC_SERVER2_LISTEN_PORT), "65535"},
          {netEdit(Net::IDC_SERVER2_SOURCE_PORT), "65535"},
          {netEdit(Net::IDC_MAC), "DD-DD-DD-DD-DD-DD"}}) {
        f.edit->setText(QString::fromUtf8(f.text));
    }
    check(*dlg, "main window, full-width texts");
    check(net(), "network page, full-width texts");
    // An editable combo shows its selection in its own line edit: each item whole there.
    QComboBox* workType = dlg->gprsPage().combo(CGprsParamPage::IDC_WORK_TYPE);
    for (int i = 0; i < workType->count(); ++i) {
        workType->setCurrentIndex(i);
        check(*workType, "GPRS work type, item " + std::to_string(i));
    }

    EXPECT_TRUE(problems.empty()) << Join(problems);
}

} // namespace
} // namespace rv::test
