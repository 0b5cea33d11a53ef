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

#include "corrector/F_ViewTrans.h"
#include "corrector/editors/EdgeStrips.h"
#include "corrector/ParamEdits.h"
#include "corrector/view/Rubberband.h"

namespace lumi {

namespace {

using C = TCommandId;
constexpr int kStrip = 14;

}  // namespace

TFFullScrn::TFFullScrn(TFViewTrans& owner) : QDialog(&owner), owner_(owner) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    if (const QScreen* screen = QApplication::primaryScreen()) setGeometry(screen->geometry());

    ToolBar1 = new QToolBar(this);
    ToolBar2 = new QToolBar(this);
    Btn1 = Button(ToolBar1, "원본", "원본 이미지", true);
    Btn2 = Button(ToolBar1, "수정", "수정된 이미지", true);
    ToolBar1->addSeparator();
    Invert = Button(ToolBar1, "반전", "반전된 이미지로 보기", true);
    AntiAliased = Button(ToolBar1, "부드럽게", "부드럽게 보기", true);
    Grid = Button(ToolBar1, "격자", "격자(Grid) 보기", true);
    Cross = Button(ToolBar1, "십자선", "십자선 보기", true);
    Outline = Button(ToolBar1, "테두리선", "", true);
    FixedArea = Button(ToolBar1, "고정영역", "", true);
    ToolBar1->addSeparator();
    Btn3 = Button(ToolBar1, "페이지", "페이지 적합 보기", true);
    Btn4 = Button(ToolBar1, "가로", "가로(넓이) 보기", true);
    ToolBar1->addSeparator();
    prevBtn = Button(ToolBar1, "↑", "이전 파일(↑키)", false);
    nextBtn = Button(ToolBar1, "↓", "다음 파일(↓키)", false);
    ToolBar1->addSeparator();
    skewBtn = Button(ToolBar1, "Z", "기울기 보정(Z)", false);
    spotBtn = Button(ToolBar1, "X", "잡티 제거(X)", false);
    ToolButton4 = Button(ToolBar1, "F", "진하게 하기(H)", false);
    midBtn = Button(ToolBar1, "C", "가운데 정렬(C)", false);
    edgeBtn = Button(ToolBar1, "V", "테두리 제거(V)", false);
    ToolButton7 = Button(ToolBar1, "G", "여백에 맞추기(G)", false);
    ToolButton3 = Button(ToolBar1, "라인", "라인 확장(C)", false);
    paperBtn = Button(ToolBar1, "T", "문서크기적용(T)", false);
    ToolBar1->addSeparator();
    ToolButton6 = Button(ToolBar1, "환경설정", "환경설정(H)", false);
    ToolButton11 = Button(ToolBar1, "닫기", "닫기(Ctrl + F4)", false);
    mMode1 = Button(ToolBar2, "일반선택", "마우스모드 - 일반선택", true);
    mMode2 = Button(ToolBar2, "외부제거", "마우스모드 - 선택 외부영역 제거", true);
    mMode3 = Button(ToolBar2, "내부제거", "마우스모드 - 선택 내부영역 제거", true);
    auto* modes = new QActionGroup(this);
    for (QAction* a : {mMode1, mMode2, mMode3}) modes->addAction(a);
    ToolBar2->addSeparator();
    ParamEdits = new TParamEdits(ToolBar2, TParamEdits::TSelectAll::OnEnter,
                                 [this](int tag, int intValue, float floatValue) {
        owner_.SetParam(tag, intValue, floatValue);
    });
    for (QLineEdit* edit : ParamEdits->Edits) {
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (edit->maxLength() + 1) + 12);
        ToolBar2->addWidget(edit);
    }

    ImageScrollBox1 = new TImageScrollBox(this);
    ImageScrollBox1->SetMouseHandlerType(mhNone);
    ImageScrollBox1->SetAntiAliased(false);
    ImageScrollBox1->setFrameShape(QFrame::NoFrame);
    auto band = std::make_unique<TRubberbandMouseHandler>(*ImageScrollBox1);
    Rubberband1 = band.get();
    ImageScrollBox1->SetMouseHandler(std::move(band));
    ImageScrollBox1->SetZoomMode(zmFitWidth);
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
    Label1->setMinimumHeight(Label1->fontMetrics().height() + 2);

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
    connect(Btn3, &QAction::triggered, this, [this] {
        Btn4->setChecked(!Btn3->isChecked());
        ImageScrollBox1->SetZoomMode(Btn3->isChecked() ? zmFitToPage : zmFitWidth);
    });
    connect(Btn4, &QAction::triggered, this, [this] {
        Btn3->setChecked(!Btn4->isChecked());
        ImageScrollBox1->SetZoomMode(Btn3->isChecked() ? zmFitToPage : zmFitWidth);
    });
    const auto run = [this](QAction* a, TCommandId id) {
        connect(a, &QAction::triggered, this, [this, id] { owner_.RunCommand(id); });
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
    connect(ToolButton3, &QAction::triggered, this, [this] { owner_.RunGuarded([this] { owner_.ExtendLinesInSelection(); }); });
    connect(ToolButton11, &QAction::triggered, this, &QDialog::close);
    connect(mMode1, &QAction::triggered, this, [this] { owner_.SetMouseMode(10); });
    connect(mMode2, &QAction::triggered, this, [this] { owner_.SetMouseMode(20); });
    connect(mMode3, &QAction::triggered, this, [this] { owner_.SetMouseMode(30); });

    ImageScrollBox1->OnImageMouseUp = [this](TImageScrollBox* sender, TMouseButton button, TShiftState, int, int) {
        owner_.RunGuarded([&] { owner_.ViewMouseUp(sender, button); });
    };
    ImageScrollBox1->OnImageDblClick = [this](TImageScrollBox*) { owner_.RunGuarded([this] { owner_.cmdSave(); }); };
    ImageScrollBox1->OnImageMouseMove = [this](TImageScrollBox* sender, TShiftState, int x, int y) {
        if (sender->Graphic().IsEmpty()) return;
        const TPoint p = Rubberband1->ImagePoint({x, y});
        SetStatus(owner_.ShowStatus(sender->Graphic(), FileTitle, p.X, p.Y));
    };
    Rubberband1->OnPolygonClosed = [this](TRubberbandMouseHandler& sender, TImageScrollBox& v, int) {
        owner_.PolygonErase(sender, v);
    };
    ImageScrollBox1->viewport()->installEventFilter(this);
    ImageScrollBox1->installEventFilter(this);

    // Set up from the active pane.
    TImageScrollBox* pane = owner_.LeftPaneActive ? owner_.ImageScrollBox1 : owner_.ImageScrollBox2;
    TRubberbandMouseHandler* paneBand = owner_.LeftPaneActive ? owner_.LeftRubberband : owner_.RightRubberband;
    const std::string name = pane->FileName().empty() && !owner_.List.IsEmpty() && owner_.List.Current() >= 0
                                 ? owner_.List.CurrentPath()
                                 : pane->FileName();
    FileTitle = std::filesystem::path(name).filename().string();
    RefreshParamEdits();
    Btn1->setChecked(owner_.LeftPaneActive);
    Btn2->setChecked(!owner_.LeftPaneActive);
    Btn4->setChecked(true);
    TakeViewOptions();
    ImageScrollBox1->AssignGraphic(pane->Graphic());
    ImageScrollBox1->viewport()->setCursor(pane->viewport()->cursor());
    Rubberband1->ShowGrabHandles = paneBand->ShowGrabHandles;
    ShowMouseMode(owner_.MouseMode());
    ImageScrollBox1->setFocus();
}

TFFullScrn::~TFFullScrn() = default;

QAction* TFFullScrn::Button(QToolBar* bar, const char* text, const char* hint, bool checkable) {
    QAction* a = bar->addAction(QString::fromUtf8(text));
    a->setToolTip(QString::fromUtf8(*hint ? hint : text));
    a->setCheckable(checkable);
    a->setShortcutContext(Qt::WidgetShortcut);
    if (QWidget* w = bar->widgetForAction(a)) w->setFocusPolicy(Qt::NoFocus);
    return a;
}

void TFFullScrn::PaneClicked(QAction* clicked) {
    if (clicked == Btn1)
        Btn2->setChecked(!Btn1->isChecked());
    else
        Btn1->setChecked(!Btn2->isChecked());
    bool chosen = false;
    owner_.RunGuarded([&] { chosen = owner_.SelectPane(Btn1->isChecked() ? 10 : 20); });
    if (chosen) return;
    Btn1->setChecked(!Btn1->isChecked());
    Btn2->setChecked(!Btn1->isChecked());
}

void TFFullScrn::ToggleClicked() {
    ImageScrollBox1->SetInvert(Invert->isChecked());
    ImageScrollBox1->SetAntiAliased(AntiAliased->isChecked());
    ImageScrollBox1->SetShowGrid(Grid->isChecked());
    Rubberband1->SetCrossLine(Cross->isChecked());
    ImageScrollBox1->SetShowOutline(Outline->isChecked());
    ImageScrollBox1->SetShowFixed(FixedArea->isChecked());
    owner_.SetInvert(Invert->isChecked());
    owner_.SetAntiAliased(AntiAliased->isChecked());
    owner_.SetShowGrid(Grid->isChecked());
    owner_.SetCrossLine(Cross->isChecked());
    owner_.SetShowOutline(Outline->isChecked());
    owner_.SetShowFixed(FixedArea->isChecked());
}

void TFFullScrn::TakeViewOptions() {
    Invert->setChecked(owner_.Action(C::cmdInvert)->isChecked());
    Cross->setChecked(owner_.Action(C::cmdCrossLine)->isChecked());
    Grid->setChecked(owner_.Action(C::cmdShowGrid)->isChecked());
    AntiAliased->setChecked(owner_.Action(C::cmdAntiAliased)->isChecked());
    Outline->setChecked(owner_.Action(C::cmdShowOutline)->isChecked());
    FixedArea->setChecked(owner_.Action(C::cmdShowFixed)->isChecked());
    owner_.CopyViewSettings(ImageScrollBox1, true);
}

void TFFullScrn::RefreshParamEdits() { ParamEdits->Refresh(owner_.CurrentSettings()); }

void TFFullScrn::ShowMouseMode(int mode) {
    (mode == 20 ? mMode2 : mode == 30 ? mMode3 : mMode1)->setChecked(true);
}

void TFFullScrn::SetStatus(const std::string& text) { Label1->setText(QString::fromStdString(text)); }

void TFFullScrn::NewPage(const TDibGraphic& page, const std::string& fileName) {
    if (!fileName.empty()) FileTitle = std::filesystem::path(fileName).filename().string();
    const int position = ImageScrollBox1->VertScrollPos();
    ImageScrollBox1->setUpdatesEnabled(false);
    if (page.IsEmpty())
        ImageScrollBox1->Clear();
    else
        ImageScrollBox1->AssignGraphic(page);
    ImageScrollBox1->SetVertScrollPos(position);
    ImageScrollBox1->setUpdatesEnabled(true);
    ImageScrollBox1->RepaintImage();
    SetStatus(page.IsEmpty() ? std::string() : owner_.ShowStatus(page, fileName, 0, 0));
}

bool TFFullScrn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (Btn4->isChecked() && wheel->angleDelta().y() != 0) {
            QScrollBar* bar = ImageScrollBox1->verticalScrollBar();
            ImageScrollBox1->setUpdatesEnabled(false);
            for (int i = 0; i < 6; ++i)
                bar->triggerAction(wheel->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                               : QAbstractSlider::SliderSingleStepSub);
            ImageScrollBox1->setUpdatesEnabled(true);
            ImageScrollBox1->RepaintImage();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == ImageScrollBox1 || watched == ImageScrollBox1->viewport())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            ImageScrollBox1->verticalScrollBar()->triggerAction(key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                                                        : QAbstractSlider::SliderPageStepSub);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lumi
