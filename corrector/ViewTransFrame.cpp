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

TZoomMode ZoomModeOf(TFitMode fitMode) {
    switch (fitMode) {
        case TFitMode::FitWidth: return zmFitWidth;
        case TFitMode::FitHeight: return zmFitHeight;
        case TFitMode::Original: return zmOriginalSize;
        case TFitMode::FitPage: break;
    }
    return zmFitToPage;
}

TCommandId ZoomCommandOf(TFitMode fitMode) {
    switch (fitMode) {
        case TFitMode::FitWidth: return C::cmdZoomFitWidth;
        case TFitMode::FitHeight: return C::cmdZoomFitHeight;
        case TFitMode::Original: return C::cmdZoomOriginal;
        case TFitMode::FitPage: break;
    }
    return C::cmdZoomFitPage;
}

TColorRef ColorOf(int setting) { return static_cast<TColorRef>(static_cast<std::uint32_t>(setting)); }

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
            const TPaneSide pane = sender == ImageScrollBox1 ? TPaneSide::Left : TPaneSide::Right;
            if (pane != state_.ActivePane()) SelectPane(pane);
        };
        view->OnEndScroll = [this](TImageScrollBox* sender) { FollowScroll(sender); };
        view->OnImageDblClick = [this](TImageScrollBox*) {
            if (DblClickSave()) RunCommand(C::cmdSave);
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
                state.BandShown = ActiveRubberband()->SelectionVisible();  // a paste's band is none
                state.CellView = CellEditor() != nullptr;
                return state;
            }));
    state_.SetActivePane(TPaneSide::Left);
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
    state_.SetSettings(s);
    RefreshParamEdits();
    SyncSaveButton();
    Action(C::cmdDblClickSave)->setChecked(state_.DblClickSave());
    SyncFitButton();
    if (state_.FitModeKnown()) ApplyZoom(static_cast<TFitMode>(state_.FitMode()));
    std::vector<TRect> fixed;
    LoadFixedAreas(fixed);
    ImageScrollBox1->AddFixedAreas(fixed);
    ShowViewOptions();

    // A stored position is applied when both numbers are set, kept inside the available area.
    TPoint position;
    LoadFormPos("FViewTrans", position);
    if (position.X != 0 && position.Y != 0) {
        const int x = std::clamp(position.X, area.left(), std::max(area.left(), area.right() + 1 - width()));
        const int y = std::clamp(position.Y, area.top(), std::max(area.top(), area.bottom() + 1 - height()));
        move(x, y);
    }
    SelectPane(TPaneSide::Left);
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

// --- panes and the status header -----------------------------------------------------------------

bool TFViewTrans::SelectPane(TPaneSide pane) {
    TImageScrollBox* editorView = EditorViews().empty() ? nullptr : ActiveView();
    // With an editor open, the pane in force chosen again changes nothing: the editor keeps its page.
    if (editorView && pane == state_.ActivePane()) return true;
    ActiveRubberband()->ClearRegions();
    const bool left = pane == TPaneSide::Left;
    TImageScrollBox* view = left ? ImageScrollBox1 : ImageScrollBox2;
    if (view->Graphic().IsEmpty()) return false;
    // A paste floating on the page being left is written into it; with an editor open, its page then goes
    // back to the pane it came from, as closing the editor does.
    SettlePastes();
    if (editorView) HandBackPage(*editorView);
    SetHighlighted(Panel1, left);
    SetHighlighted(Label1, !left);
    (left ? RightRubberband : LeftRubberband)->RemoveBand();
    state_.SetActivePane(left ? TPaneSide::Left : TPaneSide::Right);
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

void TFViewTrans::HeaderPress(TPaneSide pane, int x) {
    if (pane != state_.ActivePane()) SelectPane(pane);
    // The press goes on to the pane at its top edge, so that a band can start there; the drag and the
    // release that follow over the header go to the same pane.
    if (pane != state_.ActivePane()) return;  // that pane shows no page
    constexpr int kStripWidth = 4;  // Label10
    headerTarget_ = pane == TPaneSide::Left ? ImageScrollBox1 : ImageScrollBox2;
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

void TFViewTrans::ApplyViewSettings(TImageScrollBox& view, bool all) {
    const TEnvSettings& s = state_.Settings();
    const TViewOptions options = state_.ViewOptions();
    if (auto* handler = dynamic_cast<TRubberbandMouseHandler*>(view.MouseHandler())) handler->SetCrossLine(options.CrossLine);
    view.SetInvert(options.Invert);
    view.SetAntiAliased(options.AntiAliased);
    view.SetGridVertLines(s.GridVertLines);
    view.SetGridHorzLines(s.GridHorzLines);
    view.SetGridColor(ColorOf(s.GridColor));
    view.SetShowGrid(options.ShowGrid);
    if (!all) return;
    view.SetShowOutline(options.ShowOutline);
    view.SetOutline(state_.MarginRect());
    view.SetOutlineColor(ColorOf(s.OutlineColor));
    view.SetShowFixed(options.ShowFixed);
    view.SetFixedAreaColor(ColorOf(s.FixedAreaColor));
    if (&view == ImageScrollBox1) return;  // the left pane holds the fixed areas
    view.ClearFixedAreas();
    view.AddFixedAreas(ImageScrollBox1->FixedAreas());
}

bool TFViewTrans::WarnNoFile(bool noFile) {
    if (noFile) MsgBox("작업할 파일을 선택하세요.", mkInfo);
    return noFile;
}

// --- view options and zoom ------------------------------------------------------------------------

void TFViewTrans::SetViewOptions(const TViewOptions& options) {
    state_.SetViewOptions(options);
    ShowViewOptions();
}

void TFViewTrans::SetViewOption(TViewOption option, bool value) {
    state_.SetViewOption(option, value);
    ShowViewOptions();
}

void TFViewTrans::ShowViewOptions() {
    const TViewOptions options = state_.ViewOptions();
    const std::pair<TCommandId, TViewOption> items[] = {
        {C::cmdInvert, TViewOption::Invert},         {C::cmdAntiAliased, TViewOption::AntiAliased},
        {C::cmdCrossLine, TViewOption::CrossLine},   {C::cmdShowGrid, TViewOption::ShowGrid},
        {C::cmdShowOutline, TViewOption::ShowOutline}, {C::cmdShowFixed, TViewOption::ShowFixed}};
    for (const auto& [id, option] : items) Action(id)->setChecked(options.Get(option));
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) ApplyViewSettings(*view, true);
}

void TFViewTrans::ApplyZoom(TFitMode fitMode) {
    ToolBar1->setEnabled(false);
    ImageScrollBox1->SetZoomMode(ZoomModeOf(fitMode));
    ImageScrollBox2->SetZoomMode(ImageScrollBox1->ZoomMode());
    Action(ZoomCommandOf(fitMode))->setChecked(true);
    state_.SetFitMode(fitMode);
    SyncFitButton();
    ToolBar1->setEnabled(true);
}

void TFViewTrans::cmdZoomCycle() { ApplyZoom(state_.NextFitMode()); }

void TFViewTrans::SyncFitButton() {
    QAction* fitBtn = Action(C::cmdZoomCycle);
    QString hint = QStringLiteral("확대/축소(Q) - ");
    for (QAction* item : zoomGroup_->actions()) {
        const bool checked =
            state_.FitModeKnown() && item == Action(ZoomCommandOf(static_cast<TFitMode>(state_.FitMode())));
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
                    HeaderPress(watched == Panel1 ? TPaneSide::Left : TPaneSide::Right, mouse->position().toPoint().x());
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
    return QMainWindow::eventFilter(watched, event);
}

// --- help and about -------------------------------------------------------------------------------

void TFViewTrans::ShowHelp() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpUrl))); }

void TFViewTrans::ShowAbout() {
    QDialog about(DialogOwner());  // TFAbout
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
