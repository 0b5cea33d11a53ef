/*
 * Builds a frameless, always-on-top, application-modal dialog over the primary screen that shows
 * one page in a single scroll box under two toolbars. Each toolbar action takes its icon, hint and
 * checkability from a host command and, when triggered, forwards to IEditorHost (RunCommand,
 * SetMouseMode, SetParam, SelectPane, SetViewOptions), so the dialog keeps little state beyond its
 * file title and button checks. The constructor wires every control first and only then copies the
 * host's active pane: its page, cursor, grab-handle flag, view options and mouse mode. After that,
 * the host pushes changes in through NewPage, FollowMouseMode, TakeViewOptions, RefreshParamEdits
 * and SetStatus, while eventFilter reshapes wheel and Page Up/Down input on the view.
 */
#include "corrector/editors/F_FullScrn.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <filesystem>

#include "corrector/PageCommands.h"
#include "corrector/editors/EditorHost.h"
#include "corrector/editors/EdgeStrips.h"
#include "corrector/editors/ViewOptionChecks.h"
#include "corrector/ParamEdits.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

namespace {

using C = TCommandId;
// Width in pixels of the left strip and of the corner column above it; the layout uses it for
// column 0's minimum and for both strips' fixed width.
constexpr int kStrip = 14;

}  // namespace

TFFullScrn::TFFullScrn(IEditorHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    // The dialog covers the whole primary screen; with no primary screen the geometry keeps Qt's
    // default.
    if (const QScreen* screen = QApplication::primaryScreen()) setGeometry(screen->geometry());

    ToolBar1 = new QToolBar(this);
    ToolBar2 = new QToolBar(this);
    Btn1 = Button(ToolBar1, "원본", "원본 이미지", true);
    Btn2 = Button(ToolBar1, "수정", "수정된 이미지", true);
    ToolBar1->addSeparator();
    // The view toggles and fit modes have no icon: short labels keep the toolbar within a 1280-pixel screen.
    Invert = CommandButton(ToolBar1, C::cmdInvert, "반전");
    AntiAliased = CommandButton(ToolBar1, C::cmdAntiAliased, "부드럽게");
    Grid = CommandButton(ToolBar1, C::cmdShowGrid, "격자");
    Cross = CommandButton(ToolBar1, C::cmdCrossLine, "십자선");
    Outline = CommandButton(ToolBar1, C::cmdShowOutline, "테두리선");
    FixedArea = CommandButton(ToolBar1, C::cmdShowFixed, "고정영역");
    ToolBar1->addSeparator();
    Btn3 = CommandButton(ToolBar1, C::cmdZoomFitPage, "페이지");
    Btn4 = CommandButton(ToolBar1, C::cmdZoomFitWidth, "가로");
    ToolBar1->addSeparator();
    prevBtn = CommandButton(ToolBar1, C::cmdPrevFile);
    nextBtn = CommandButton(ToolBar1, C::cmdNextFile);
    ToolBar1->addSeparator();
    skewBtn = CommandButton(ToolBar1, C::cmdDeskew);
    spotBtn = CommandButton(ToolBar1, C::cmdDespeckle);
    ToolButton4 = CommandButton(ToolBar1, C::cmdDarken);
    midBtn = CommandButton(ToolBar1, C::cmdCenter);
    edgeBtn = CommandButton(ToolBar1, C::cmdRemoveBorder);
    ToolButton7 = CommandButton(ToolBar1, C::cmdFitToMargins);
    ToolButton3 = CommandButton(ToolBar1, C::cmdLineExtension);
    paperBtn = CommandButton(ToolBar1, C::cmdPaperSize);
    ToolBar1->addSeparator();
    ToolButton6 = CommandButton(ToolBar1, C::cmdOptions);
    ToolButton11 = CommandButton(ToolBar1, C::cmdCloseEditor);
    mMode1 = CommandButton(ToolBar2, C::cmdMouseSelect);
    mMode2 = CommandButton(ToolBar2, C::cmdMouseEraseOutside);
    mMode3 = CommandButton(ToolBar2, C::cmdMouseEraseInside);
    auto* modes = new QActionGroup(this);
    // The group is exclusive by default, so checking one mouse-mode button unchecks the other two.
    for (QAction* a : {mMode1, mMode2, mMode3}) modes->addAction(a);
    ToolBar2->addSeparator();
    ParamEdits = new TParamEdits(ToolBar2, TParamEdits::TSelectAll::OnEnter,
                                 [this](int tag, int intValue, float floatValue) {
        host_.SetParam(tag, intValue, floatValue);
    });
    for (QLineEdit* edit : ParamEdits->Edits) {
        // Each edit is sized to one more '0' than its maxLength plus 12 pixels; for example,
        // maxLength 3 with an 8-pixel '0' gives 8 * 4 + 12 = 44 pixels.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (edit->maxLength() + 1) + 12);
        ToolBar2->addWidget(edit);
    }

    ImageScrollBox1 = new TImageScrollBox(this);
    ImageScrollBox1->SetMouseHandlerType(mhNone);
    ImageScrollBox1->SetAntiAliased(false);
    ImageScrollBox1->setFrameShape(QFrame::NoFrame);
    // The scroll box takes ownership of the handler; Rubberband1 is only a borrowed pointer that
    // stays valid while the scroll box keeps it.
    auto band = std::make_unique<TRubberbandMouseHandler>(*ImageScrollBox1);
    Rubberband1 = band.get();
    ImageScrollBox1->SetMouseHandler(std::move(band));
    ImageScrollBox1->SetZoomMode(zmFitWidth);
    // The strips reach the view through this getter rather than holding the scroll box directly.
    const auto view = [this] { return ImageScrollBox1; };
    Label1 = new TEdgeStrip(1, view, this);
    Label10 = new TEdgeStrip(4, view, this);
    Label11 = new TEdgeStrip(11, view, this);
    for (TEdgeStrip* strip : {Label1, Label10, Label11}) {
        strip->setAutoFillBackground(true);
        QPalette p = strip->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        p.setColor(QPalette::WindowText, Qt::white);
        strip->setPalette(p);
    }
    Label1->setAlignment(Qt::AlignCenter);
    // Two pixels above the font height keep the status text from being clipped.
    Label1->setMinimumHeight(Label1->fontMetrics().height() + 2);

    // Rows 0 and 1 hold the toolbars across both columns, row 2 holds the corner and the top
    // strip, and row 3 holds the left strip and the view; only row 3 and column 1 stretch, so the
    // view takes all the spare space.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1, 0, 0, 1, 2);
    layout->addWidget(ToolBar2, 1, 0, 1, 2);
    layout->addWidget(Label11, 2, 0);
    layout->addWidget(Label1, 2, 1);
    layout->addWidget(Label10, 3, 0);
    layout->addWidget(ImageScrollBox1, 3, 1);
    layout->setColumnMinimumWidth(0, kStrip);
    Label10->setFixedWidth(kStrip);
    Label11->setFixedWidth(kStrip);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);

    connect(Btn1, &QAction::triggered, this, [this] { PaneClicked(Btn1); });
    connect(Btn2, &QAction::triggered, this, [this] { PaneClicked(Btn2); });
    for (QAction* a : {Invert, AntiAliased, Grid, Cross, Outline, FixedArea})
        connect(a, &QAction::triggered, this, [this] { ToggleClicked(); });
    // Btn3 and Btn4 act as a pair without a QActionGroup, so clicking the checked one also works:
    // with Btn4 checked, a click on Btn4 unchecks it, Btn3 becomes checked and the view switches
    // to fit page.
    connect(Btn3, &QAction::triggered, this, [this] {
        Btn4->setChecked(!Btn3->isChecked());
        ImageScrollBox1->SetZoomMode(Btn3->isChecked() ? zmFitToPage : zmFitWidth);
    });
    connect(Btn4, &QAction::triggered, this, [this] {
        Btn3->setChecked(!Btn4->isChecked());
        // Btn3's state decides the mode here too, since the line above has just made it the
        // opposite of Btn4.
        ImageScrollBox1->SetZoomMode(Btn3->isChecked() ? zmFitToPage : zmFitWidth);
    });
    // The command id is captured by value, so each connection keeps its own id after the helper
    // returns.
    const auto run = [this](QAction* a, TCommandId id) {
        connect(a, &QAction::triggered, this, [this, id] { host_.RunCommand(id); });
    };
    run(prevBtn, C::cmdPrevFile);
    run(nextBtn, C::cmdNextFile);
    run(skewBtn, C::cmdDeskew);
    run(spotBtn, C::cmdDespeckle);
    run(ToolButton4, C::cmdDarken);
    run(midBtn, C::cmdCenter);
    run(edgeBtn, C::cmdRemoveBorder);
    run(ToolButton7, C::cmdFitToMargins);
    run(paperBtn, C::cmdPaperSize);
    run(ToolButton6, C::cmdOptions);
    // Line extension goes through its own host call instead of RunCommand.
    connect(ToolButton3, &QAction::triggered, this, [this] { host_.RunLineExtension(); });
    // Closing needs no host call; the button shuts the dialog itself.
    connect(ToolButton11, &QAction::triggered, this, &QDialog::close);
    connect(mMode1, &QAction::triggered, this, [this] { host_.SetMouseMode(mmSelect); });
    connect(mMode2, &QAction::triggered, this, [this] { host_.SetMouseMode(mmEraseOutside); });
    connect(mMode3, &QAction::triggered, this, [this] { host_.SetMouseMode(mmEraseInside); });

    ImageScrollBox1->OnImageMouseUp = [this](TImageScrollBox* sender, TMouseButton button, TShiftState, int, int) {
        host_.RunGuarded([&] { host_.ViewMouseUp(sender, button); });
    };
    ImageScrollBox1->OnImageDblClick = [this](TImageScrollBox*) { host_.RunCommand(TCommandId::cmdSave); };
    ImageScrollBox1->OnImageMouseMove = [this](TImageScrollBox* sender, TShiftState, int x, int y) {
        // Over an empty view the status line keeps its previous text.
        if (sender->Graphic().IsEmpty()) return;
        // The band converts viewport coordinates into image pixels before the host formats the
        // status text.
        const TPoint p = Rubberband1->ImagePoint({x, y});
        SetStatus(host_.ShowStatus(sender->Graphic(), FileTitle, p.X, p.Y));
    };
    Rubberband1->OnPolygonClosed = [this](TRubberbandMouseHandler& sender, TImageScrollBox& v, int) {
        host_.PolygonErase(sender, v);
    };
    // The viewport receives the wheel events and the scroll box receives the key presses;
    // eventFilter handles both objects.
    ImageScrollBox1->viewport()->installEventFilter(this);
    ImageScrollBox1->installEventFilter(this);

    // Set up from the active pane.
    const TImageScrollBox& pane = host_.ActivePaneView();
    // Only the last path component is kept; for example, "scans/p001.tif" becomes "p001.tif".
    FileTitle = std::filesystem::path(host_.ActivePageName()).filename().string();
    RefreshParamEdits();
    Btn1->setChecked(host_.State().LeftPaneActive());
    Btn2->setChecked(!host_.State().LeftPaneActive());
    // This matches the fit-width zoom set on the view above; Btn3 stays unchecked.
    Btn4->setChecked(true);
    TakeViewOptions();
    ImageScrollBox1->AssignGraphic(pane.Graphic());
    // The cursor is taken from the pane's viewport, so the current mouse mode's cursor carries
    // over without a FollowMouseMode call.
    ImageScrollBox1->viewport()->setCursor(pane.viewport()->cursor());
    Rubberband1->ShowGrabHandles = host_.ActivePaneBand().ShowGrabHandles;
    {
        // setChecked emits toggled, not triggered, so checking the mode button here does not send
        // the mode back to the host.
        const QSignalBlocker blocker(this);
        (host_.State().MouseMode() == mmEraseOutside  ? mMode2
         : host_.State().MouseMode() == mmEraseInside ? mMode3
                                                      : mMode1)
            ->setChecked(true);
    }
    ImageScrollBox1->setFocus();
}

TFFullScrn::~TFFullScrn() = default;

QAction* TFFullScrn::Button(QToolBar* bar, const char* text, const char* hint, bool checkable) {
    QAction* a = bar->addAction(QString::fromUtf8(text));
    // An empty hint falls back to the caption for the tooltip.
    a->setToolTip(QString::fromUtf8(*hint ? hint : text));
    a->setCheckable(checkable);
    // Any shortcut is tied to the button's own widget, and that widget never takes focus, so
    // keyboard focus stays on the view.
    a->setShortcutContext(Qt::WidgetShortcut);
    if (QWidget* w = bar->widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    return a;
}

QAction* TFFullScrn::CommandButton(QToolBar* bar, TCommandId id, const char* label) {
    const QAction& command = host_.CommandAction(id);
    // Without a label, the host command's own text is the caption.
    QAction* a = bar->addAction(command.icon(), label ? QString::fromUtf8(label) : command.text());
    a->setToolTip(command.toolTip());
    // Only checkability is copied; the toggles get their checked state from TakeViewOptions.
    a->setCheckable(command.isCheckable());
    a->setShortcutContext(Qt::WidgetShortcut);
    if (QWidget* w = bar->widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    return a;
}

void TFFullScrn::PaneClicked(QAction* clicked) {
    // The pair is first made exclusive around the clicked button, then the host is asked to switch
    // panes.
    if (clicked == Btn1)
        Btn2->setChecked(!Btn1->isChecked());
    else
        Btn1->setChecked(!Btn2->isChecked());
    bool chosen = false;
    // chosen stays false unless SelectPane returns true inside the guarded call.
    host_.RunGuarded([&] { chosen = host_.SelectPane(Btn1->isChecked() ? TPaneSide::Left : TPaneSide::Right); });
    if (chosen) return;
    // On refusal both buttons flip back; for example, with Btn1 checked, a click on Btn2 asks for
    // the right pane, and a false result restores Btn1 checked and Btn2 unchecked.
    Btn1->setChecked(!Btn1->isChecked());
    Btn2->setChecked(!Btn1->isChecked());
}

void TFFullScrn::ToggleClicked() {
    // All six toggles are read together and sent to the host as one option set.
    host_.SetViewOptions(ReadViewOptionChecks(ViewOptionChecks()));
    // Reading the options back means the buttons end up showing the host's stored options, not
    // merely the state just clicked.
    TakeViewOptions();
}

void TFFullScrn::TakeViewOptions() {
    ShowViewOptionChecks(ViewOptionChecks(), host_.State().ViewOptions());
    // The view is restyled after every options change, not only when a toggle is clicked here.
    host_.ApplyViewSettings(*ImageScrollBox1, true);
}

TViewOptionChecks<QAction> TFFullScrn::ViewOptionChecks() const {
    return {Invert, AntiAliased, Cross, Grid, Outline, FixedArea};
}

void TFFullScrn::RefreshParamEdits() { ParamEdits->Refresh(host_.State().Settings()); }

void TFFullScrn::FollowMouseMode(TMouseMode mode) {
    ImageScrollBox1->viewport()->setCursor(MouseModeCursor(mode));
    // Grab handles show only in select mode; both erase modes hide them.
    Rubberband1->ShowGrabHandles = mode == mmSelect;
    (mode == mmEraseOutside ? mMode2 : mode == mmEraseInside ? mMode3 : mMode1)->setChecked(true);
}

void TFFullScrn::SetStatus(const std::string& text) { Label1->setText(QString::fromStdString(text)); }

void TFFullScrn::NewPage(const TDibGraphic& page, const std::string& fileName) {
    // An empty file name keeps the current title.
    if (!fileName.empty()) FileTitle = std::filesystem::path(fileName).filename().string();
    const int position = ImageScrollBox1->VertScrollPos();
    // Painting is held off until the new page is in and the old vertical position restored, so no
    // frame shows the page at the wrong scroll position.
    ImageScrollBox1->setUpdatesEnabled(false);
    if (page.IsEmpty())
        ImageScrollBox1->Clear();
    else
        ImageScrollBox1->AssignGraphic(page);
    ImageScrollBox1->SetVertScrollPos(position);
    ImageScrollBox1->setUpdatesEnabled(true);
    ImageScrollBox1->RepaintImage();
    // An empty page clears the status line; otherwise the status is formatted for point (0, 0)
    // with the file name as passed in.
    SetStatus(page.IsEmpty() ? std::string() : host_.ShowStatus(page, fileName, 0, 0));
}

bool TFFullScrn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Only the vertical component counts. Each wheel event, whatever its size, moves six
        // single steps, downward for a negative delta.
        if (Btn4->isChecked() && wheel->angleDelta().y() != 0) {
            QScrollBar* bar = ImageScrollBox1->verticalScrollBar();
            ImageScrollBox1->setUpdatesEnabled(false);
            for (int i = 0; i < 6; ++i)
                bar->triggerAction(wheel->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                               : QAbstractSlider::SliderSingleStepSub);
            ImageScrollBox1->setUpdatesEnabled(true);
            ImageScrollBox1->RepaintImage();
        }
        // Every wheel event over the viewport is consumed, so in fit-page mode, or for a purely
        // horizontal delta, the wheel does nothing.
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == ImageScrollBox1 || watched == ImageScrollBox1->viewport())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Page Down adds and Page Up subtracts one page step, and the key is consumed; every other
        // key passes on to the default handling.
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            ImageScrollBox1->verticalScrollBar()->triggerAction(key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                                                        : QAbstractSlider::SliderPageStepSub);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumi
