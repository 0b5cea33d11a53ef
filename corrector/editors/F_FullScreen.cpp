// TFFullScreen: the form, its layout, its lifecycle and the view mode (the cells, the minimap and the
// cell edits are in FullScreenCells.cpp).

#include "corrector/editors/F_FullScreen.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "corrector/PageCommands.h"
#include "corrector/editors/EditorHost.h"
#include "corrector/editors/EdgeStrips.h"
#include "corrector/ParamEdits.h"
#include "corrector/editors/PaintBox.h"
#include "corrector/editors/ViewOptionChecks.h"
#include "corrector/view/Rubberband.h"
#include "image/Canvas.h"
#include "shared/FileMonitor.h"

namespace lumi {

namespace {

constexpr int kStrip = 14;          // the grey strips round the views and the corner squares
constexpr int kPanelWidth = 410;    // the side panel at its narrowest
constexpr int kStatusWidth = 380;   // Label20

QButtonGroup* RadioGroup(const char* title, std::initializer_list<const char*> items, QWidget* parent,
                         QVBoxLayout* into) {
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* layout = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(QString::fromUtf8(item), box);
        button->setFocusPolicy(Qt::NoFocus);
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    group->button(0)->setChecked(true);
    into->addWidget(box);
    return group;
}

}  // namespace

TFFullScreen::TFFullScreen(IEditorHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Black with silver text, by palette: a style sheet here would reach the message boxes shown over the
    // editor as well.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    setPalette(palette);
    setAutoFillBackground(true);
    if (const QScreen* screen = QApplication::primaryScreen()) setGeometry(screen->geometry());

    BuildViews();
    BuildPanel();
    ConnectViews();

    // Set up from the active pane.
    const TImageScrollBox& pane = host_.ActivePaneView();
    FileTitle = std::filesystem::path(host_.ActivePageName()).filename().string();
    RefreshParamEdits();
    ImageScrollBox1->AssignGraphic(pane.Graphic());
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) view->viewport()->setCursor(pane.viewport()->cursor());
    for (TRubberbandMouseHandler* band : {Rubberband1, Rubberband2}) {
        band->ShowGrabHandles = host_.ActivePaneBand().ShowGrabHandles;
        band->OnPolygonClosed = [this](TRubberbandMouseHandler& sender, TImageScrollBox& view, int) {
            host_.PolygonErase(sender, view);
        };
    }
    TakeViewOptions();
    {
        const QSignalBlocker blocker(RadioGroup3);  // the mouse mode as it is, without choosing it again
        if (QAbstractButton* b = RadioGroup3->button(host_.State().MouseMode() / 10 - 1)) b->setChecked(true);
    }
    if (!host_.State().LeftPaneActive()) {
        const QSignalBlocker blocker(RadioGroup1);
        RadioGroup1->button(1)->setChecked(true);
    }
    ImageScrollBox1->setFocus();
}

TFFullScreen::~TFFullScreen() = default;

void TFFullScreen::BuildViews() {
    ImageScrollBox1 = new TImageScrollBox(this);
    ImageScrollBox2 = new TImageScrollBox(this);
    ImageScrollBox2->setProperty("Tag", 20);
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2}) {
        view->SetMouseHandlerType(mhNone);
        view->SetZoomMode(zmFitToPage);
        view->setFrameShape(QFrame::NoFrame);
        auto band = std::make_unique<TRubberbandMouseHandler>(*view);
        (view == ImageScrollBox1 ? Rubberband1 : Rubberband2) = band.get();
        view->SetMouseHandler(std::move(band));
    }
    ImageScrollBox2->viewport()->setCursor(MouseModeCursor(mmEraseInside));  // cursor 10
    ImageScrollBox1->raise();
    const auto shown = [this] { return ShownView(); };
    const int tags[] = {1, 2, 3, 4, 11, 12, 13, 14};
    for (std::size_t i = 0; i < strips_.size(); ++i) {
        strips_[i] = new TEdgeStrip(tags[i], shown, this);
        strips_[i]->setAutoFillBackground(true);
        QPalette p = strips_[i]->palette();
        p.setColor(QPalette::Window, tags[i] > 10 ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x80, 0x80, 0x80));
        strips_[i]->setPalette(p);
    }
}

void TFFullScreen::BuildPanel() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral(
        "QWidget#Panel1 { background: black; } QLabel, QCheckBox, QRadioButton, QGroupBox { color: silver; }"));
    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(10, 10, 10, 10);
    RadioGroup1 = RadioGroup("", {"원본 이미지", "수정된 이미지"}, Panel1, column);
    auto* checks = new QGridLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("반전된 이미지로 보기"), Panel1);
    CheckBox3 = new QCheckBox(QStringLiteral("격자 보기(Grid)"), Panel1);
    CheckBox4 = new QCheckBox(QStringLiteral("부드럽게 보기(AntiAlised)"), Panel1);
    CheckBox2 = new QCheckBox(QStringLiteral("십자선 보기"), Panel1);
    CheckBox5 = new QCheckBox(QStringLiteral("테두리선 보기"), Panel1);
    CheckBox7 = new QCheckBox(QStringLiteral("고정영역 보기"), Panel1);
    int i = 0;
    for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4, CheckBox2, CheckBox5, CheckBox7}) {
        box->setFocusPolicy(Qt::NoFocus);
        checks->addWidget(box, i / 2, i % 2);
        ++i;
    }
    column->addLayout(checks);
    RadioGroup2 = RadioGroup("", {"전체", "1:1", "4등분"}, Panel1, column);
    RadioGroup3 = RadioGroup("마우스모드'", {"일반선택", "외부제거", "내부제거"}, Panel1, column);

    ParamEdits = new TParamEdits(Panel1, TParamEdits::TSelectAll::OnEnter,
                                 [this](int tag, int intValue, float floatValue) {
        host_.SetParam(tag, intValue, floatValue);
    });
    auto* params = new QGridLayout;
    const char* labels[] = {"잡티", "", "L", "T", "R", "B", "회전", "이동"};
    for (std::size_t k = 0; k < ParamEdits->Edits.size(); ++k) {
        if (*labels[k]) params->addWidget(new QLabel(QString::fromUtf8(labels[k]), Panel1), static_cast<int>(k / 4), static_cast<int>(k % 4) * 2);
        params->addWidget(ParamEdits->Edits[k], static_cast<int>(k / 4), static_cast<int>(k % 4) * 2 + 1);
    }
    column->addLayout(params);

    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setText(QStringLiteral("닫 기(Ctrl +F4)"));
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton2->setText(QStringLiteral("환 경 설 정 ( H )"));
    for (QToolButton* b : {SpeedButton1, SpeedButton2}) {
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    Label20 = new QLabel(Panel1);
    Label20->setWordWrap(true);
    Label20->setMinimumHeight(Label20->fontMetrics().height() * 2 + 4);
    column->addWidget(Label20);
    PaintBox1 = new TPaintBox(Panel1);
    PaintBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(PaintBox1, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, &QDialog::close);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { host_.RunCommand(TCommandId::cmdOptions); });
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this](int id) { PaneChosen(id); });
    connect(RadioGroup2, &QButtonGroup::idClicked, this, [this](int id) {
        KeepCellIndex = false;  // a mode chosen by the operator starts at the first cell
        host_.RunGuarded([this, id] { SetViewMode(id); });
    });
    connect(RadioGroup3, &QButtonGroup::idClicked, this, [this](int id) { host_.SetMouseMode(static_cast<TMouseMode>((id + 1) * 10)); });
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox7})
        connect(box, &QCheckBox::clicked, this, [this] { ViewOptionClicked(); });
    PaintBox1->OnPaint = [this](QPainter& painter) { PaintMinimapBox(painter); };
    PaintBox1->OnPress = [this](QPoint at) { MinimapPress(at); };
}

void TFFullScreen::ConnectViews() {
    ImageScrollBox1->OnRedraw = [this](TDibGraphic&) {
        if (!InCellView()) return;
        DrawMinimap();
        PostNotify(enShowCell);
    };
    ImageScrollBox1->OnNewGraphic = [this](TDibGraphic& graphic) {
        // The page itself was replaced (another file or page, the pane's page): a paste floating on the
        // cell of the page before goes with it, as one on the whole page does.
        DropCellPaste();
        if (!graphic.IsEmpty()) PostNotify(InCellView() ? enViewModeAgain : enLayout);
    };
    ImageScrollBox1->OnImageMouseUp = [this](TImageScrollBox* sender, TMouseButton button, TShiftState, int, int) {
        host_.RunGuarded([&] { host_.ViewMouseUp(sender, button); });
    };
    ImageScrollBox1->OnImageDblClick = [this](TImageScrollBox*) { host_.RunCommand(TCommandId::cmdSave); };
    ImageScrollBox2->OnImageMouseUp = [this](TImageScrollBox*, TMouseButton button, TShiftState, int, int) {
        host_.RunGuarded([&] { CellMouseUp(static_cast<int>(button)); });
    };
    for (TImageScrollBox* view : {ImageScrollBox1, ImageScrollBox2})
        view->OnImageMouseMove = [this](TImageScrollBox* sender, TShiftState, int x, int y) { ViewMouseMove(sender, x, y); };
    ImageScrollBox2->viewport()->installEventFilter(this);
    // A Ctrl-drag on the cell moves the cell's content: the page's cell area moves with it, undoably.
    ImageScrollBox2->OnContentShift = [this](TImageScrollBox*) { host_.RunGuarded([this] { CellShifted(); }); };
    // A paste dropped on the cell goes into the page once the drop is done (code 200), or at once when the
    // cell view is about to show something else (SettleCellPaste). The cell view holds a cell only in the
    // cell modes, so nothing is dropped on it in the whole-page mode.
    Rubberband2->OnPasteDrop = [this](TRubberbandMouseHandler&, const TDibGraphic&, const TRect& r) {
        const TDibGraphic& cell = ImageScrollBox2->Graphic();
        pendingPaste_ = IntersectRect(r, Rect(0, 0, cell.Width(), cell.Height()));
        PostNotify(enMinimap);
    };
}

// --- notifications ------------------------------------------------------------------------------------

void TFFullScreen::PostNotify(int code) { QCoreApplication::postEvent(this, new TFormNotifyEvent(code)); }

bool TFFullScreen::event(QEvent* e) {
    if (e->type() == TFormNotifyEvent::EventType()) {
        const auto* notify = static_cast<TFormNotifyEvent*>(e);
        host_.RunGuarded([&] { FormNotify(notify->Code, notify->Param); });
        return true;
    }
    return QDialog::event(e);
}

void TFFullScreen::FollowMouseMode(TMouseMode mode) {
    ImageScrollBox1->viewport()->setCursor(MouseModeCursor(mode));
    Rubberband1->ShowGrabHandles = mode == mmSelect;
    FormNotify(enMouseMode, mode);  // the cell view's band and cursor
}

void TFFullScreen::FormNotify(int code, int param) {
    switch (code) {
        case enLayout:
            Layout();
            break;
        case csNext:
        case csPrev:
        case csUp:
        case csDown:
            // The cell left behind writes a paste floating on it into the page (ShowCell); a step that
            // cannot move leaves it floating.
            if (InCellView() && grid_.Step(code)) ShowCell();
            break;
        case enShowCell:
            FollowPage();
            break;
        case enViewModeAgain:
            if (InCellView()) SetViewMode(viewMode_);
            break;
        case enMouseMode: {
            Rubberband2->RemoveBand();
            Rubberband2->ShowGrabHandles = param == mmSelect;
            ImageScrollBox2->viewport()->setCursor(param == mmSelect ? QCursor(Qt::ArrowCursor)
                                                                     : MouseModeCursor(mmEraseInside));
            const QSignalBlocker blocker(RadioGroup3);
            if (QAbstractButton* b = RadioGroup3->button(param / 10 - 1)) b->setChecked(true);
            break;
        }
        case enMinimap:
            if (!pendingPaste_.IsEmpty()) {
                // The page takes the cell's pixels as the drop left them, in the paste mode shown.
                WriteCellIntoPage(pendingPaste_);
                pendingPaste_ = {};
            }
            DrawMinimap();
            PaintBox1->update();
            break;
        default:
            break;
    }
}

// --- view mode and layout ------------------------------------------------------------------------------

void TFFullScreen::SetViewMode(int mode) {
    viewMode_ = mode == 1 ? vmOneToOne : mode == 2 ? vmQuarters : vmWhole;
    {
        const QSignalBlocker blocker(RadioGroup2);
        RadioGroup2->button(viewMode_)->setChecked(true);
    }
    if (viewMode_ == vmWhole) {
        KeepCellIndex = false;
        LeaveCell();  // a paste floating on the cell goes into the page, where the whole page shows it
        grid_.Clear();
        const TDibGraphic& page = ImageScrollBox1->Graphic();
        CellRect = Rect(0, 0, page.Width(), page.Height());
        PaintBox1->update();
        ImageScrollBox1->raise();
        ImageScrollBox1->Redraw(false);
        ImageScrollBox2->Clear();
    } else {
        host_.SetMouseMode(mmEraseInside);
        ImageScrollBox2->raise();
        // The grid and the cell follow in the layout, once the cell view has its size.
    }
    for (TEdgeStrip* strip : strips_) strip->raise();
    PostNotify(enLayout);
}

TImageScrollBox* TFFullScreen::ShownView() const { return InCellView() ? ImageScrollBox2 : ImageScrollBox1; }

void TFFullScreen::Place(int panelWidth) {
    const int w = width();
    const int h = height();
    panelWidth = std::clamp(panelWidth, std::min(kPanelWidth, w), std::max(w - 2 * kStrip - 1, std::min(kPanelWidth, w)));
    const int areaWidth = std::max(w - panelWidth, 2 * kStrip + 1);
    Panel1->setGeometry(areaWidth, 0, w - areaWidth, h);
    const QRect views(kStrip, kStrip, areaWidth - 2 * kStrip, h - 2 * kStrip);
    ImageScrollBox1->setGeometry(views);
    ImageScrollBox2->setGeometry(views);
    const int right = areaWidth - kStrip;
    const int bottom = h - kStrip;
    strips_[0]->setGeometry(kStrip, 0, views.width(), kStrip);           // Label1, top
    strips_[1]->setGeometry(right, kStrip, kStrip, views.height());      // Label2, right
    strips_[2]->setGeometry(kStrip, bottom, views.width(), kStrip);      // Label3, bottom
    strips_[3]->setGeometry(0, kStrip, kStrip, views.height());          // Label4, left
    strips_[4]->setGeometry(0, 0, kStrip, kStrip);                       // Label11
    strips_[5]->setGeometry(right, 0, kStrip, kStrip);                   // Label12
    strips_[6]->setGeometry(right, bottom, kStrip, kStrip);              // Label13
    strips_[7]->setGeometry(0, bottom, kStrip, kStrip);                  // Label14
    Label20->setFixedWidth(std::max(Panel1->width() - 20, 1));
    if (QLayout* layout = Panel1->layout()) layout->activate();
}

void TFFullScreen::Layout() {
    if (!shown_) return;
    const TDibGraphic& page = ImageScrollBox1->Graphic();
    const int w = width();
    Place(kPanelWidth);
    Label20->setFixedWidth(kStatusWidth);
    if (viewMode_ == vmWhole) {
        ImageScrollBox1->SetZoomMode(zmFitToPage);
        ImageScrollBox1->Redraw(true);
        if (ImageScrollBox1->DisplayWidth() > 0) Place(w - (ImageScrollBox1->DisplayWidth() + 2 * kStrip));
    } else if (viewMode_ == vmOneToOne) {
        // The cells are shown at full size; a page smaller than the view one way shows whole at 100 %.
        ImageScrollBox2->SetZoomMode(zmOriginalSize);
        const QSize client = ImageScrollBox1->viewport()->size();
        if (page.Height() < client.height() || page.Width() < client.width()) {
            ImageScrollBox1->SetZoomMode(zmOriginalSize);
            ImageScrollBox1->Redraw(true);
            if (ImageScrollBox1->DisplayWidth() < client.width())
                Place(w - (ImageScrollBox1->DisplayWidth() + 2 * kStrip));
        }
        BuildGrid();
        ShowCell();
    } else {
        // A quarter is shown whole, without scroll bars: at full size when it fits the room left of the
        // panel, else reduced until it fits (never enlarged). That zoom is then held while the views
        // narrow to the quarter's width and for the other quarters, which have the same size.
        ImageScrollBox1->SetZoomMode(zmOriginalSize);
        ImageScrollBox2->SetZoomMode(zmFitToPage);
        BuildGrid();
        ShowCell();
        if (ImageScrollBox2->DisplayWidth() > 0) {
            ImageScrollBox2->SetZoomPercent(ImageScrollBox2->ZoomPercent());
            Place(w - (ImageScrollBox2->DisplayWidth() + 2 * kStrip));
        }
        ImageScrollBox2->Redraw(true);
    }
    DrawMinimap();
    PaintBox1->update();
}

void TFFullScreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The boxes take the view's state without running their handlers.
    const QSignalBlocker b1(CheckBox1), b2(CheckBox2), b3(CheckBox3), b4(CheckBox4), b5(CheckBox5), b7(CheckBox7);
    CheckBox1->setChecked(ImageScrollBox1->Invert());
    CheckBox2->setChecked(Rubberband1->CrossLine());
    CheckBox3->setChecked(ImageScrollBox1->ShowGrid());
    CheckBox4->setChecked(ImageScrollBox1->AntiAliased());
    CheckBox5->setChecked(ImageScrollBox1->ShowOutline());
    CheckBox7->setChecked(ImageScrollBox1->ShowFixed());
    PostNotify(enLayout);
}

void TFFullScreen::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Place(Panel1->width() > 0 ? Panel1->width() : kPanelWidth);
    if (shown_) PostNotify(enLayout);
}

// --- side panel ----------------------------------------------------------------------------------------

void TFFullScreen::PaneChosen(int index) {
    bool chosen = false;
    host_.RunGuarded([&] { chosen = host_.SelectPane(index == 0 ? TPaneSide::Left : TPaneSide::Right); });
    if (chosen) return;
    const QSignalBlocker blocker(RadioGroup1);
    RadioGroup1->button(1 - index)->setChecked(true);
}

void TFFullScreen::ViewOptionClicked() {
    host_.SetViewOptions(ReadViewOptionChecks(ViewOptionChecks()));
    TakeViewOptions();
}

void TFFullScreen::TakeViewOptions() {
    host_.ApplyViewSettings(*ImageScrollBox1, true);
    host_.ApplyViewSettings(*ImageScrollBox2, false);
    ShowViewOptionChecks(ViewOptionChecks(), host_.State().ViewOptions());
}

TViewOptionChecks<QCheckBox> TFFullScreen::ViewOptionChecks() const {
    return {CheckBox1, CheckBox4, CheckBox2, CheckBox3, CheckBox5, CheckBox7};
}

void TFFullScreen::RefreshParamEdits() { ParamEdits->Refresh(host_.State().Settings()); }

void TFFullScreen::SetStatus(const std::string& text) { Label20->setText(QString::fromStdString(text)); }

void TFFullScreen::NewPage(const TDibGraphic& page, const std::string& fileName) {
    if (!fileName.empty()) FileTitle = std::filesystem::path(fileName).filename().string();
    if (page.IsEmpty())
        ImageScrollBox1->Clear();
    else
        ImageScrollBox1->AssignGraphic(page);
    SetStatus(page.IsEmpty() ? std::string() : host_.ShowStatus(page, fileName, 0, 0));
}

}  // namespace lumi
