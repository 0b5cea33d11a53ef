// The main window as a frame: its layout, FormCreate (settings loaded into their holders and applied)
// and FormDestroy (settings, folders, position and fixed areas stored), SelectPane and the status header,
// the view options and the zoom, scroll following, help and the about box.
//
// Settings and their holders: the plain values are window fields; TiffCompression is saveBtn's Tag,
// FitMode fitBtn's Tag, DblClickNoSave the double-click item, the six view options the checks of the
// view menu, the grid, outline and fixed-area values the left pane (the master of every view option,
// copied to the right pane by CopyViewSettings).

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "corrector/F_ViewTrans.h"
#include "corrector/OptionsMapping.h"
#include "corrector/BatchLaunch.h"
#include "corrector/ScrollBoxPane.h"
#include "platform/qt/Application.h"
#include "shared/FileMonitor.h"
#include "shared/SaveFolderNotice.h"

namespace lumi {

namespace {

using C = TCommandId;

constexpr int kDesignWidth = 1270;
constexpr int kDesignHeight = 854;
constexpr int kListColumnWidth = 185;
// The product's pages (addresses of this build's choice).
constexpr const char* kHelpUrl = "https://norvale.example/lumidoc/help";
constexpr const char* kHomeUrl = "https://norvale.example/lumidoc/";

TZoomMode ZoomModeOf(int fitMode) {
    switch (fitMode) {
        case 20: return zmFitWidth;
        case 30: return zmFitHeight;
        case 40: return zmOriginalSize;
        default: return zmFitToPage;
    }
}

TCommandId ZoomCommandOf(int fitMode) {
    switch (fitMode) {
        case 20: return C::cmdZoomFitWidth;
        case 30: return C::cmdZoomFitHeight;
        case 40: return C::cmdZoomOriginal;
        default: return C::cmdZoomFitPage;
    }
}

TColorRef ColorOf(int setting) { return static_cast<TColorRef>(static_cast<std::uint32_t>(setting)); }
int SettingOf(TColorRef color) { return static_cast<int>(static_cast<std::uint32_t>(color)); }

void SetHighlighted(QLabel* label, bool highlighted) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(highlighted ? QPalette::Highlight : QPalette::Button));
    palette.setColor(QPalette::WindowText,
                     QApplication::palette().color(highlighted ? QPalette::HighlightedText : QPalette::ButtonText));
    label->setPalette(palette);
}

}  // namespace

QString ViewTransApplicationTitle() { return QStringLiteral("루미독(Lumidoc) - 스캔한 문서 이미지 자동 보정"); }

TFViewTrans::TFViewTrans(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(ViewTransApplicationTitle());
    BuildCommands();
    BuildLayout();
    BuildCorrectionCommands();
    BuildEditingCommands();
    BuildMouseModeCommands();
    BuildToolCommands();
    BuildEditorCommands();
    BuildMenus();
    BuildToolbars();
    leftPane_ = std::make_unique<TScrollBoxPane>(*ImageScrollBox1);
    rightPane_ = std::make_unique<TScrollBoxPane>(*ImageScrollBox2);
    navigator_ = std::make_unique<TNavigator>(List, *leftPane_, *rightPane_, *this);
    saver_ = std::make_unique<TSaveCommand>(*navigator_, List, *leftPane_, *rightPane_);
    rightPane_->OnBeforeSave = [this](TDibGraphic& writer) { saver_->PrepareForSave(writer); };
    List.OnChange = [this] { SyncListWidget(); };
    BuildThumbnailView();
    StartNoticeChannel();
    FormCreate();
    SyncCommandOptions();
}

TFViewTrans::~TFViewTrans() {
    FolderMonitor.reset();
    FormDestroy();
    if (auto* app = qobject_cast<TLumiApplication*>(QCoreApplication::instance())) app->SetKeyHook(nullptr);
    List.OnChange = nullptr;
}

IPane& TFViewTrans::LeftPane() { return *leftPane_; }
IPane& TFViewTrans::RightPane() { return *rightPane_; }

// --- layout ---------------------------------------------------------------------------------------

void TFViewTrans::BuildLayout() {
    auto* Splitter2 = new QSplitter(Qt::Horizontal, this);
    setCentralWidget(Splitter2);

    // Left column: file commands, the tabs, the list.
    auto* Panel3 = new QWidget(Splitter2);
    auto* column = new QVBoxLayout(Panel3);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ToolBar2 = new QToolBar(Panel3);
    // All eight file commands within the column's width.
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; } QToolButton { padding: 1px; }"));
    TabControl1 = new QTabBar(Panel3);
    TabControl1->addTab(QStringLiteral("이름"));
    TabControl1->setFocusPolicy(Qt::NoFocus);
    ListBox1 = new QListWidget(Panel3);
    ListBox1->setMouseTracking(true);
    ListBox1->viewport()->installEventFilter(this);
    ListBox1->installEventFilter(this);  // the list has no keys of its own (see eventFilter)
    // Entries are full paths; a narrow column shows their ends (the file names), the hint the whole.
    ListBox1->setTextElideMode(Qt::ElideLeft);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(ToolBar2);
    column->addWidget(TabControl1);
    column->addWidget(ListBox1, 1);
    connect(ListBox1, &QListWidget::itemClicked, this, &TFViewTrans::ListItemClicked);
    connect(ListBox1, &QListWidget::itemChanged, this, &TFViewTrans::ListItemChanged);

    // Right: command toolbar, parameter toolbar, status header, the two panes.
    auto* Panel4 = new QWidget(Splitter2);
    auto* right = new QVBoxLayout(Panel4);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    ToolBar3 = new QToolBar(Panel4);
    ToolBar1 = new QToolBar(Panel4);
    BuildParamToolbar();
    auto* header = new QWidget(Panel4);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    Panel1 = new QLabel(header);
    Label1 = new QLabel(header);
    for (QLabel* part : {Panel1, Label1}) {
        part->setAutoFillBackground(true);
        part->setContentsMargins(4, 2, 4, 2);
        part->setMinimumWidth(1);
        part->installEventFilter(this);
    }
    headerRow->addWidget(Panel1, 1);
    headerRow->addWidget(Label1);

    Splitter1 = new QSplitter(Qt::Horizontal, Panel4);
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    auto* leftHolder = new QWidget(Splitter1);
    auto* leftRow = new QHBoxLayout(leftHolder);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(0);
    auto* Label10 = new QWidget(leftHolder);  // the 4-pixel strip at the left edge
    Label10->setFixedWidth(4);
    Label10->setObjectName(QStringLiteral("Label10"));
    ImageScrollBox1 = new TImageScrollBox(leftHolder);
    leftRow->addWidget(Label10);
    leftRow->addWidget(ImageScrollBox1, 1);
    ImageScrollBox2 = new TImageScrollBox(Splitter1);
    ImageScrollBox2->installEventFilter(this);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    // The header's right part follows the right pane below it (see eventFilter); a resized window
    // splits the panes evenly again.
    Panel4->installEventFilter(this);
    panel4_ = Panel4;

    right->addWidget(ToolBar3);
    right->addWidget(ToolBar1);
    right->addWidget(header);
    right->addWidget(Splitter1, 1);

    Splitter2->addWidget(Panel3);
    Splitter2->addWidget(Panel4);
    Splitter2->setStretchFactor(1, 1);
    Splitter2->setSizes({kListColumnWidth, kDesignWidth - kListColumnWidth});

    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) {
        view->SetMouseHandlerType(mhNone);
        view->SetZoomMode(zmFitToPage);
        view->SetAntiAliased(false);
        auto handler = std::make_unique<TRubberbandMouseHandler>(*view);
        handler->ShowGrabHandles = true;
        (view == ImageScrollBox1 ? LeftRubberband : RightRubberband) = handler.get();
        view->SetMouseHandler(std::move(handler));
        // A press on the inactive pane makes it the active one before its band takes the press.
        view->OnImageMouseDown = [this](TImageScrollBox* sender, TMouseButton, TShiftState, int, int) {
            const int pane = sender == ImageScrollBox1 ? kLeftPane : kRightPane;
            if ((pane == kLeftPane) != LeftPaneActive) SelectPane(pane);
        };
        view->OnEndScroll = [this](TImageScrollBox* sender) { FollowScroll(sender); };
        view->OnImageDblClick = [this](TImageScrollBox*) {
            if (DblClickSave()) cmdSave();
        };
        view->OnImageMouseMove = [this](TImageScrollBox* sender, TShiftState, int x, int y) {
            ViewMouseMove(sender, x, y);
        };
    }
    RightRubberband->Active = false;
}

// --- creation and destruction ---------------------------------------------------------------------

void TFViewTrans::FormCreate() {
    if (auto* app = qobject_cast<TLumiApplication*>(QCoreApplication::instance()))
        app->SetKeyHook(TKeyMapFilter(
            this, [this](TCommandId id) { RunCommand(id); },
            [this](const QWidget* window) { return IsEditorWindow(window); },
            [this] {
                TKeyContext state;
                state.BandShown = ActiveRubberband()->BandVisible();
                state.CellView = CellEditor() != nullptr;
                return state;
            }));
    LeftPaneActive = true;
    ThumbState = 0;
    List.SetMode(lmNone);

    // The design size, centred on the screen's available area and never larger than it.
    QRect area(0, 0, kDesignWidth, kDesignHeight);
    if (const QScreen* screen = QApplication::primaryScreen()) area = screen->availableGeometry();
    const QSize size(std::min(kDesignWidth, area.width()), std::min(kDesignHeight, area.height()));
    resize(size);
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);

    LoadFolders();
    TEnvSettings s;
    LoadEnvSettings(s);
    ClampMargins(s);
    fields_ = s;
    RefreshParamEdits();

    saveBtnTag_ = s.TiffCompression;
    SyncSaveButton();
    dblClickNoSave_ = s.DblClickNoSave;
    Action(C::cmdDblClickSave)->setChecked(s.DblClickNoSave == 0);
    fitBtnTag_ = s.FitMode;
    SyncFitButton();
    if (s.FitMode == 10 || s.FitMode == 20 || s.FitMode == 30 || s.FitMode == 40) ApplyZoom(s.FitMode);

    Action(C::cmdInvert)->setChecked(s.Invert == 1);
    ImageScrollBox1->SetInvert(s.Invert == 1);
    Action(C::cmdAntiAliased)->setChecked(s.AntiAliased == 1);
    ImageScrollBox1->SetAntiAliased(s.AntiAliased == 1);
    LeftRubberband->SetCrossLine(s.CrossLine == 1);
    Action(C::cmdCrossLine)->setChecked(s.CrossLine == 1);
    ImageScrollBox1->SetGridVertLines(s.GridVertLines);
    ImageScrollBox1->SetGridHorzLines(s.GridHorzLines);
    ImageScrollBox1->SetGridColor(ColorOf(s.GridColor));
    Action(C::cmdShowGrid)->setChecked(s.ShowGrid == 1);
    ImageScrollBox1->SetShowGrid(s.ShowGrid == 1);
    ImageScrollBox1->SetShowOutline(s.ShowOutline == 1);
    ImageScrollBox1->SetOutlineColor(ColorOf(s.OutlineColor));
    ImageScrollBox1->SetOutline(Rect(s.MarginLeft, s.MarginTop, s.MarginRight, s.MarginBottom));
    Action(C::cmdShowOutline)->setChecked(s.ShowOutline == 1);
    std::vector<TRect> fixed;
    LoadFixedAreas(fixed);
    ImageScrollBox1->AddFixedAreas(fixed);
    Action(C::cmdShowFixed)->setChecked(s.ShowFixed == 1);
    ImageScrollBox1->SetShowFixed(s.ShowFixed == 1);
    ImageScrollBox1->SetFixedAreaColor(ColorOf(s.FixedAreaColor));
    CopyViewSettings(ImageScrollBox2, true);

    // A stored position is applied when both numbers are set, kept inside the available area.
    TPoint position;
    LoadFormPos("FViewTrans", position);
    if (position.X != 0 && position.Y != 0) {
        const int x = std::clamp(position.X, area.left(), std::max(area.left(), area.right() + 1 - width()));
        const int y = std::clamp(position.Y, area.top(), std::max(area.top(), area.bottom() + 1 - height()));
        move(x, y);
    }
    SelectPane(10);
    SetHighlighted(Panel1, true);
    SetHighlighted(Label1, false);
    UpdateCommandStates();
}

// The window with its frame inside the available area of its screen. FormCreate sizes the window's
// inside, as the frame is known only once the shown window has been framed by the window manager; so the
// first show or move after that makes the window smaller and moves it where the frame would pass the
// area's edges. It runs once: later the operator places the window.
void TFViewTrans::FitFrameIntoScreen() {
    if (frameFitted_ || !isVisible() || isMaximized() || isFullScreen()) return;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    if (frame == inner) return;  // not framed yet
    frameFitted_ = true;
    const QScreen* shown = screen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    const QSize border = frame.size() - inner.size();
    const QSize size(std::min(width(), area.width() - border.width()),
                     std::min(height(), area.height() - border.height()));
    if (size != this->size()) resize(size);
    const QSize whole = size + border;
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - whole.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - whole.height()));
    if (QPoint(x, y) != frame.topLeft()) move(x, y);
}

void TFViewTrans::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitFrameIntoScreen();
}

void TFViewTrans::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitFrameIntoScreen();
}

void TFViewTrans::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    SaveFolders();
    SaveEnvSettings(CurrentSettings());
    SaveFormPos("FViewTrans", TPoint{x(), y()});
    SaveFixedAreas(ImageScrollBox1->FixedAreas());
}

TEnvSettings TFViewTrans::CurrentSettings() const {
    TEnvSettings s = fields_;
    s.TiffCompression = saveBtnTag_;
    s.FitMode = fitBtnTag_;
    s.DblClickNoSave = dblClickNoSave_;
    s.Invert = Action(C::cmdInvert)->isChecked() ? 1 : 0;
    s.AntiAliased = Action(C::cmdAntiAliased)->isChecked() ? 1 : 0;
    s.CrossLine = LeftRubberband->CrossLine() ? 1 : 0;
    s.ShowGrid = Action(C::cmdShowGrid)->isChecked() ? 1 : 0;
    s.ShowOutline = Action(C::cmdShowOutline)->isChecked() ? 1 : 0;
    s.ShowFixed = Action(C::cmdShowFixed)->isChecked() ? 1 : 0;
    s.GridVertLines = ImageScrollBox1->GridVertLines();
    s.GridHorzLines = ImageScrollBox1->GridHorzLines();
    s.GridColor = SettingOf(ImageScrollBox1->GridColor());
    s.OutlineColor = SettingOf(ImageScrollBox1->OutlineColor());
    s.FixedAreaColor = SettingOf(ImageScrollBox1->FixedAreaColor());
    return s;
}

// --- panes and the status header -----------------------------------------------------------------

bool TFViewTrans::SelectPane(int pane) {
    ActiveRubberband()->ClearRegions();
    const bool left = pane == kLeftPane;
    TImageScrollBox* view = left ? ImageScrollBox1 : ImageScrollBox2;
    if (view->Graphic().IsEmpty()) return false;
    SetHighlighted(Panel1, left);
    SetHighlighted(Label1, !left);
    (left ? RightRubberband : LeftRubberband)->RemoveBand();
    LeftPaneActive = left;
    LeftRubberband->Active = left;
    RightRubberband->Active = !left;
    EditorsTakePane();
    return true;
}

std::string TFViewTrans::ShowStatus(const TDibGraphic& graphic, const std::string& fileName, int x, int y) const {
    return navigator_->ShowStatus(graphic, fileName, x, y);
}

void TFViewTrans::ShowPaneStatus(int pane, const std::string& text) {
    (pane == kLeftPane ? Panel1 : Label1)->setText(QString::fromStdString(text));
}

void TFViewTrans::DropSelectionAndUndo() {
    FixedAreaIndex = -1;
    pageCommands_->UndoBuffer.ReleaseImage();
    ActiveRubberband()->ClearRegions();
}

void TFViewTrans::HeaderPress(int pane, int x) {
    if (pane == kLeftPane && !LeftPaneActive) SelectPane(kLeftPane);
    if (pane == kRightPane && LeftPaneActive) SelectPane(kRightPane);
    // The press goes on to the pane at its top edge, so that a band can start there; the drag and the
    // release that follow over the header go to the same pane.
    if ((pane == kLeftPane) != LeftPaneActive) return;  // that pane shows no page
    constexpr int kStripWidth = 4;  // Label10
    headerTarget_ = pane == kLeftPane ? ImageScrollBox1 : ImageScrollBox2;
    ForwardToPane(QEvent::MouseButtonPress, QPoint(x > kStripWidth ? x + kStripWidth : 0, 0));
}

void TFViewTrans::ForwardToPane(QEvent::Type type, QPoint at) {
    if (!headerTarget_) return;
    QWidget* viewport = headerTarget_->viewport();
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent forwarded(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &forwarded);
    if (type == QEvent::MouseButtonRelease) headerTarget_ = nullptr;
}

void TFViewTrans::ViewMouseMove(TImageScrollBox* view, int x, int y) {
    if (view->Graphic().IsEmpty()) return;
    const TRubberbandMouseHandler* handler = view == ImageScrollBox1 ? LeftRubberband : RightRubberband;
    const TPoint at = handler->ImagePoint(TPoint{x, y});
    ShowPaneStatus(view == ImageScrollBox1 ? kLeftPane : kRightPane,
                   ShowStatus(view->Graphic(), view->FileName(), at.X, at.Y));
    if (FViewZoom)
        FViewZoom->Show([handler, at](QPainter& painter, const TRect& r) { handler->DrawMagnifier(painter, r, at); });
}

void TFViewTrans::cmdMagnifier() {
    if (!FViewZoom) {
        FViewZoom = new TFViewZoom(this);
        FViewZoom->show();
    }
    FViewZoom->raise();
}

void TFViewTrans::FollowScroll(TImageScrollBox* from) {
    TImageScrollBox* other = from == ImageScrollBox1 ? ImageScrollBox2 : ImageScrollBox1;
    other->SetHorzScrollPos(from->HorzScrollPos());
    other->SetVertScrollPos(from->VertScrollPos());
}

void TFViewTrans::CopyViewSettings(TImageScrollBox* view, bool all) {
    TImageScrollBox* master = ImageScrollBox1;
    if (view == master) return;
    if (auto* handler = dynamic_cast<TRubberbandMouseHandler*>(view->MouseHandler()))
        handler->SetCrossLine(LeftRubberband->CrossLine());
    view->SetInvert(master->Invert());
    view->SetAntiAliased(master->AntiAliased());
    view->SetGridVertLines(master->GridVertLines());
    view->SetGridHorzLines(master->GridHorzLines());
    view->SetGridColor(master->GridColor());
    view->SetShowGrid(master->ShowGrid());
    if (!all) return;
    view->SetShowOutline(master->ShowOutline());
    view->SetOutline(master->Outline());
    view->SetOutlineColor(master->OutlineColor());
    view->SetShowFixed(master->ShowFixed());
    view->SetFixedAreaColor(master->FixedAreaColor());
    view->ClearFixedAreas();
    view->AddFixedAreas(master->FixedAreas());
}

bool TFViewTrans::WarnNoFile(bool noFile) {
    if (noFile) MsgBox("작업할 파일을 선택하세요.", mkInfo);
    return noFile;
}

// --- view options and zoom ------------------------------------------------------------------------

void TFViewTrans::SetInvert(bool value) {
    Action(C::cmdInvert)->setChecked(value);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetInvert(value);
}

void TFViewTrans::SetAntiAliased(bool value) {
    Action(C::cmdAntiAliased)->setChecked(value);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetAntiAliased(value);
}

void TFViewTrans::SetCrossLine(bool value) {
    Action(C::cmdCrossLine)->setChecked(value);
    for (TRubberbandMouseHandler* handler : {LeftRubberband, RightRubberband}) handler->SetCrossLine(value);
}

void TFViewTrans::SetShowGrid(bool value) {
    Action(C::cmdShowGrid)->setChecked(value);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetShowGrid(value);
}

void TFViewTrans::SetShowOutline(bool value) {
    Action(C::cmdShowOutline)->setChecked(value);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetShowOutline(value);
}

void TFViewTrans::SetShowFixed(bool value) {
    Action(C::cmdShowFixed)->setChecked(value);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->SetShowFixed(value);
}

void TFViewTrans::ApplyZoom(int fitMode) {
    ToolBar1->setEnabled(false);
    ImageScrollBox1->SetZoomMode(ZoomModeOf(fitMode));
    ImageScrollBox2->SetZoomMode(ImageScrollBox1->ZoomMode());
    Action(ZoomCommandOf(fitMode))->setChecked(true);
    fitBtnTag_ = fitMode;
    SyncFitButton();
    ToolBar1->setEnabled(true);
}

void TFViewTrans::cmdZoomCycle() {
    switch (fitBtnTag_) {
        case 10: ApplyZoom(20); break;
        case 20: ApplyZoom(30); break;
        case 30: ApplyZoom(40); break;
        default: ApplyZoom(10); break;  // 40, and a stored mode outside the four
    }
}

void TFViewTrans::SyncFitButton() {
    QAction* fitBtn = Action(C::cmdZoomCycle);
    QString hint = QStringLiteral("확대/축소(Q) - ");
    for (QAction* item : zoomGroup_->actions()) {
        const bool checked = item == Action(ZoomCommandOf(fitBtnTag_)) &&
                             (fitBtnTag_ == 10 || fitBtnTag_ == 20 || fitBtnTag_ == 30 || fitBtnTag_ == 40);
        item->setChecked(checked);
        if (checked) hint += item->text();
    }
    fitBtn->setToolTip(hint);
}

// --- events ---------------------------------------------------------------------------------------

bool TFViewTrans::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 || watched == Label1) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton)
                    HeaderPress(watched == Panel1 ? kLeftPane : kRightPane, mouse->position().toPoint().x());
                return true;
            }
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                if (headerTarget_)
                    ForwardToPane(event->type(), headerTarget_->viewport()->mapFromGlobal(
                                                     static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
                return true;
            default: break;
        }
    }
    if (event->type() == QEvent::Resize && watched == panel4_) {
        const int half = Splitter1->width() / 2 - Splitter1->handleWidth() / 2;
        Splitter1->setSizes({half, Splitter1->width() - Splitter1->handleWidth() - half});
    }
    if (event->type() == QEvent::Resize && watched == ImageScrollBox2) Label1->setFixedWidth(std::max(ImageScrollBox2->width(), 1));
    // Every key is a command of the key map; keys it passes on (digits, "/", Enter) must not move the
    // list's selection by its keyboard search.
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) return true;
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseMove) {
        ListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    }
    for (QLineEdit* edit : ParamEdits) {
        if (watched != edit) continue;
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && text[0].isPrint() && !ParamKeyAllowed(text[0].unicode(), edit->property("Tag").toInt()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            edit->selectAll();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- help and about -------------------------------------------------------------------------------

void TFViewTrans::ShowHelp() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpUrl))); }

void TFViewTrans::ShowAbout() {
    QDialog about(this);  // TFAbout
    about.setWindowTitle(QStringLiteral("루미독(Lumidoc) - 프로그램 정보"));
    about.setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* layout = new QVBoxLayout(&about);
    auto* name = new QLabel(QStringLiteral("루미독(Lumidoc)"), &about);
    name->setStyleSheet(QStringLiteral("color: blue; font-size: 24pt; font-weight: bold;"));
    auto* line = new QLabel(QStringLiteral("⊙스캔한⊙문서⊙이미지⊙자동보정"), &about);
    line->setStyleSheet(QStringLiteral("color: red;"));
    auto* version = new QLabel(QStringLiteral("ver 3.4.0"), &about);
    auto* home = new QLabel(QStringLiteral("홈페이지: <a href=\"%1\" style=\"color: blue;\">%1</a>").arg(QString::fromLatin1(kHomeUrl)),
                            &about);
    home->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(home, &QLabel::linkActivated, &about, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    auto* close = new QPushButton(QStringLiteral("닫 기"), &about);
    connect(close, &QPushButton::clicked, &about, &QDialog::accept);
    for (QWidget* w : std::initializer_list<QWidget*>{name, line, version, home}) layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    about.setFixedSize(about.sizeHint());
    about.exec();
}

}  // namespace lumi
