/*
 * Runs the replay window: a time slider, a lamp with the state and times, play and stop buttons
 * and a speed box. A button press calls an application hook, then RefreshAll reads the logging
 * state again and sets icons, enabled flags and texts from it, so the dialog keeps no play state
 * of its own. While the timer runs, UpdatePosition carries the ReplayThread's times to slider and
 * lamp, except that a thumb held by the mouse wins. The slider reports a chosen time through
 * onSeek, which leads to OnSeek and the thread.
 */
#include "CReplayDlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ReplayThread.h"
#include "TargetToolWidgets.h"

namespace {

using replay_geometry::Rect;

QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// The button images: play 188 (triangle), pause 2009 (two bars), stop 2008
// (square), each 22 x 22.
enum ReplayImage { kPlayImage = 188, kPauseImage = 2009, kStopImage = 2008 };

// An id that is neither play nor pause gets the stop square.
QPixmap ReplayButtonImage(int id) {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    if (id == kPlayImage) {
        const QPointF triangle[3] = {{6, 4}, {18, 11}, {6, 18}};
        p.drawPolygon(triangle, 3);
    } else if (id == kPauseImage) {
        p.drawRect(5, 4, 4, 14);
        p.drawRect(13, 4, 4, 14);
    } else {
        p.drawRect(5, 5, 12, 12);
    }
    return pixmap;
}

const QColor kLampGreen(0x00, 0xFF, 0x00);

} // namespace

// ------------------------------------------------------------------ slider

CReplaySliderCtrl::CReplaySliderCtrl(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 26);
    // Move events then arrive only while a mouse button is held, which is all that dragging needs.
    setMouseTracking(false);
}

Rect CReplaySliderCtrl::Client() const {
    return {0, 0, width(), height()};
}

// A thumb beyond the new end is pulled back to it, for instance from 50 to 30 when the maximum
// shrinks to 30. Nothing is repainted here; InitSlider gets that from its later SetPosition call.
void CReplaySliderCtrl::SetTimeRange(uint64_t origin, uint64_t last) {
    origin_ = origin;
    minimum_ = 0;
    maximum_ = replay_geometry::SliderMaximum(origin, last);
    position_ = std::min(position_, maximum_);
}

void CReplaySliderCtrl::SetPosition(uint64_t offset) {
    // The clamp keeps the thumb on the channel when the replay time lies past the range.
    position_ = std::clamp(replay_geometry::SliderPosition(offset), minimum_, maximum_);
    update();
}

// Also true during the onSeek call, when dragging_ is already false but releasing_ is still set.
// On false, time is left untouched.
bool CReplaySliderCtrl::GetDraggedTime(uint64_t& time) const {
    if (!dragging_ && !releasing_)
        return false;
    time = replay_geometry::SliderTime(origin_, position_);
    return true;
}

// Each image is made once, as the null checks skip it on later calls from InitSlider. Before the
// first call, painting and hit testing use plain default rectangles.
void CReplaySliderCtrl::LoadBitmaps() {
    const bool wide = fontMetrics().horizontalAdvance(QLatin1Char('A')) > 11;
    if (channel_.isNull()) {
        channel_ = QPixmap(wide ? 380 : 293, 5);
        channel_.fill(QColor(0x80, 0x80, 0x80));
        QPainter p(&channel_);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(0, 0, channel_.width() - 1, 0);
        p.setPen(Qt::white);
        p.drawLine(0, 4, channel_.width() - 1, 4);
    }
    if (thumb_.isNull()) {
        thumb_ = QPixmap(11, 21);
        thumb_.fill(Qt::transparent);
        QPainter p(&thumb_);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        const QPoint shape[5] = {{0, 0}, {10, 0}, {10, 15}, {5, 20}, {0, 15}};
        p.drawPolygon(shape, 5);
    }
}

// Painting and the hit test in mousePressEvent share this rectangle, so the area that can be
// grabbed matches the thumb on screen.
Rect CReplaySliderCtrl::GetThumbRect() const {
    if (thumb_.isNull())
        return replay_geometry::ThumbRect(Client(), position_, minimum_, maximum_);
    return replay_geometry::ThumbRect(Client(), position_, minimum_, maximum_, thumb_.width(), thumb_.height());
}

void CReplaySliderCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!channel_.isNull())
        p.drawPixmap(QRect(0, 8, width(), channel_.height()), channel_);
    else
        p.fillRect(QRect(0, 8, width(), 5), QColor(0x80, 0x80, 0x80));
    const Rect thumb = GetThumbRect();
    if (!thumb_.isNull())
        p.drawPixmap(thumb.left, thumb.top, thumb_);
    else
        p.fillRect(ToQRect(thumb), QColor(0xD0, 0xD0, 0xD0));
}

void CReplaySliderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPoint at = event->position().toPoint();
    // Only the thumb can be grabbed; a press on the channel waits for the
    // release (no page step).
    if (GetThumbRect().Contains(at.x(), at.y())) {
        dragging_ = true;
        // Keeps the place where the thumb was taken: a press at x 104 on a thumb whose left edge
        // is 100 stores 4.
        grabOffset_ = at.x() - GetThumbRect().left;
    }
}

void CReplaySliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    // Taking off grabOffset_ gives the thumb's left edge. The integer division 11 / 2 is 5, so the
    // constants add up to minus 5: with grabOffset_ 4, a pointer at 104 gives 95. onSeek is not
    // called here, so the replay jumps only on release.
    const int x = event->position().toPoint().x() - grabOffset_ - 10 + 11 / 2;
    position_ = replay_geometry::ChannelClickPosition(x, Client(), minimum_, maximum_);
    update();
}

void CReplaySliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Set first and cleared last, so that GetDraggedTime still reports the chosen time to code
    // that runs inside onSeek.
    releasing_ = true;
    if (!dragging_) {
        // A click on the channel: the thumb goes to the clicked second.
        position_ = replay_geometry::ChannelClickPosition(event->position().toPoint().x(), Client(), minimum_,
                                                          maximum_);
        update();
    }
    dragging_ = false;
    // The 64-bit time goes out as two 32-bit halves, which OnSeek joins again.
    const uint64_t time = replay_geometry::SliderTime(origin_, position_);
    if (onSeek)
        onSeek(replay_geometry::SeekHigh(time), replay_geometry::SeekLow(time));
    releasing_ = false;
}

// ------------------------------------------------------------------ lamp

CReplayStatic::CReplayStatic(QWidget* parent) : QWidget(parent) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(200, 26);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget, as its
    // black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The text is more than a caption: paintEvent also picks the symbol from it through LampSymbolOf,
// so a new wording can change the symbol too.
void CReplayStatic::SetState(const std::string& text) {
    state_ = text;
    update();
}

void CReplayStatic::SetTimeText(const std::string& text) {
    timeText_ = text;
    update();
}

void CReplayStatic::paintEvent(QPaintEvent*) {
    using namespace replay_geometry;
    QPainter p(this);
    const Rect client{0, 0, width(), height()};
    p.fillRect(rect(), Qt::black);
    // Grey lines at the top and left with white ones at the bottom and right give the lamp a
    // sunken look.
    p.setPen(QColor(0x6C, 0x6C, 0x6C));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(Qt::white);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.setPen(QPen(kLampGreen, 2));
    p.setBrush(kLampGreen);
    const Rect square = LampSquare(client);
    switch (LampSymbolOf(state_)) {
    case LampSymbol::Stopped:
        p.drawRect(ToQRect(square));
        break;
    case LampSymbol::Playing:
        // The playing symbol is made of bare lines, which the 2 pixel pen of the filled shapes
        // would thicken.
        p.setPen(QPen(kLampGreen, 1));
        for (const LampLine& l : PlayingLines(client))
            p.drawLine(l.x, l.top, l.x, l.bottom);
        break;
    case LampSymbol::Paused:
        for (const Rect& bar : PausedBars(client))
            p.drawRect(ToQRect(bar));
        break;
    case LampSymbol::Seeking:
        for (const Rect& e : SeekingEllipses(client))
            p.drawEllipse(ToQRect(e));
        break;
    case LampSymbol::None:
        break;
    }
    p.setPen(kLampGreen);
    const int textHeight = fontMetrics().height();
    const int y = (height() - textHeight) / 2;
    // The rectangle starts right of the square yet has the full widget width; what passes the edge
    // is clipped.
    p.drawText(QRect(square.right + 3, y, width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(state_));
    p.drawText(QRect(0, y, width() - 3, textHeight), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(timeText_));
}

// ------------------------------------------------------------------ dialog

CReplayDlg::CReplayDlg(ReplayThread& replay, ReplayDialogHooks hooks, QWidget* parent)
    : QDialog(parent), replay_(replay), hooks_(std::move(hooks)) {
    setWindowTitle(kTitle);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    lamp_ = NamedControl<CReplayStatic>(this, IDC_LAMP);
    // Room for the state and both times side by side.
    lamp_->setMinimumSize(lamp_->fontMetrics().horizontalAdvance(
                              QStringLiteral("Seeking  00:00:00:000/00:00:00:000 0000/00/00")) + 40,
                          30);
    layout->addWidget(lamp_);
    slider_ = NamedControl<CReplaySliderCtrl>(this, IDC_SLIDER);
    layout->addWidget(slider_);
    auto* row = new QHBoxLayout;
    play_ = NamedControl<QPushButton>(this, IDC_PLAY);
    stop_ = NamedControl<QPushButton>(this, IDC_STOP);
    play_->setToolTip(QStringLiteral("Play"));
    stop_->setToolTip(QStringLiteral("Stop"));
    for (QPushButton* b : {play_, stop_}) {
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(32, 30);
        row->addWidget(b);
    }
    row->addStretch();
    frame_ = NamedControl<QWidget>(this, IDC_FRAME);
    auto* frameBox = new QHBoxLayout(frame_);
    frameBox->setContentsMargins(6, 3, 6, 3);
    speedLabel_ = NamedControl<QLabel>(frame_, IDC_SPEED_LABEL, "Speed");
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(15);
    bold.setBold(true);
    speedLabel_->setFont(bold);
    speed_ = NamedControl<QComboBox>(frame_, IDC_SPEED_COMBO);
    for (const std::string& text : replay_geometry::SpeedTexts())
        speed_->addItem(QString::fromStdString(text));
    frameBox->addWidget(speedLabel_);
    frameBox->addWidget(speed_);
    row->addWidget(frame_);
    layout->addLayout(row);

    // Only prepared here: OnPlay starts the timer and OnStop ends it.
    timer_ = new QTimer(this);
    timer_->setInterval(kPositionTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { UpdatePosition(); });
    connect(play_, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
    // activated fires only on a choice by the user, so the setCurrentIndex call further down does
    // not send the speed back to the replay.
    connect(speed_, &QComboBox::activated, this, [this](int index) { OnSpeedChange(index); });
    slider_->onSeek = [this](uint32_t high, uint32_t low) { OnSeek(high, low); };

    // The combo shows the speed the replay runs at.
    speed_->setCurrentIndex(replay_geometry::IndexOfSpeed(replay_.PlaySpeed()));
    // The range has to come before RefreshAll: UpdatePosition sets a clamped position, and with
    // the maximum still 0 the thumb would stay at the left end.
    InitSlider();
    RefreshAll();
}

CReplayDlg::~CReplayDlg() = default;

bool CReplayDlg::PositionTimerRunning() const {
    return timer_->isActive();
}

void CReplayDlg::InitSlider() {
    uint64_t start, current, end;
    replay_.GetTimes(start, current, end);
    // An end of 0 is kept at 0, because the unsigned subtraction would wrap to the largest 64-bit
    // value.
    slider_->SetTimeRange(start, end > 0 ? end - 1 : 0);
    slider_->LoadBitmaps();
    slider_->SetPosition(0);
}

// The play button shows what the next press does: pause while playing, play while stopped or
// paused. A state outside the three leaves the play icon, enabled flags and lamp as they were.
void CReplayDlg::RefreshState() {
    stop_->setIcon(QIcon(ReplayButtonImage(kStopImage)));
    switch (State()) {
    case kStopped:
        play_->setIcon(QIcon(ReplayButtonImage(kPlayImage)));
        // The false for stop also disables the slider in EnableControls, so a stopped replay takes
        // no seek from it.
        EnableControls(true, false, "Stopped");
        break;
    case kPlaying:
        play_->setIcon(QIcon(ReplayButtonImage(kPauseImage)));
        EnableControls(true, true, "Playing");
        break;
    case kPaused:
        play_->setIcon(QIcon(ReplayButtonImage(kPlayImage)));
        EnableControls(true, true, "Paused");
        break;
    default:
        break;
    }
}

// A seek in progress outranks the state: the slider is locked and the lamp says "Seeking" whatever
// text was passed. The two buttons follow the arguments in both cases.
void CReplayDlg::EnableControls(bool play, bool stop, const std::string& text) {
    play_->setEnabled(play);
    stop_->setEnabled(stop);
    if (replay_.IsSeeking()) {
        slider_->setEnabled(false);
        lamp_->SetState("Seeking");
    } else {
        slider_->setEnabled(stop);
        lamp_->SetState(text);
    }
}

void CReplayDlg::UpdatePosition() {
    uint64_t start, current, end;
    replay_.GetTimes(start, current, end);
    uint64_t dragged = 0;
    // The dragged time replaces the replay's own, so a timer tick does not pull the thumb from
    // under the mouse, and the lamp shows the time being aimed at.
    if (slider_->GetDraggedTime(dragged))
        current = dragged;
    // During a seek the thumb stays where the user put it while the lamp text goes on updating. A
    // current time before the start counts as 0, since the unsigned difference would wrap.
    if (!replay_.IsSeeking())
        slider_->SetPosition(current >= start ? current - start : 0);
    lamp_->SetTimeText(replay_geometry::TimeText(current, end));
}

void CReplayDlg::RefreshAll() {
    RefreshState();
    UpdatePosition();
}

void CReplayDlg::EnablePlay(bool enable) {
    play_->setEnabled(enable);
}

void CReplayDlg::OnSpeedChange(int index) {
    const uint32_t speed = replay_geometry::SpeedOfIndex(index);
    // A speed of 0 is not passed on, and the replay keeps the speed it has.
    if (speed)
        replay_.SetSpeed(speed);
}

// The state picks the hook before the call and is read again by RefreshAll after it, so the
// display shows a change only if the hook has made it by the time it returns. Pausing leaves the
// timer running, which is why resume does not start it.
void CReplayDlg::OnPlay() {
    switch (State()) {
    case kStopped:
        if (hooks_.start)
            hooks_.start();
        timer_->start();
        break;
    case kPlaying:
        if (hooks_.pause)
            hooks_.pause();
        break;
    case kPaused:
        if (hooks_.resume)
            hooks_.resume();
        break;
    default:
        break;
    }
    RefreshAll();
}

void CReplayDlg::OnStop() {
    if (hooks_.stop)
        hooks_.stop();
    timer_->stop();
    // No tick follows once the timer is stopped, so this call brings the slider and lamp up to
    // date.
    RefreshAll();
}

// A refused seek changes nothing on screen. After an accepted one, the slider is locked unless the
// replay is suspended; EnableControls unlocks it on a later RefreshState, once IsSeeking is false
// and the state allows stop.
void CReplayDlg::OnSeek(uint32_t high, uint32_t low) {
    if (!replay_.Seek(replay_geometry::SeekTime(high, low)))
        return;
    if (State() == kPlaying)
        lamp_->SetState("Seeking");
    if (!replay_.IsSuspended())
        slider_->setEnabled(false);
}

// QDialog's own reject would only hide the window without a close event, and the closed hook would
// not run.
void CReplayDlg::reject() {
    close();
}

void CReplayDlg::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    // Called last because the main frame destroys the dialog in response; no member may be used
    // after it.
    if (hooks_.closed)
        hooks_.closed();
}

void CReplayDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The framed "Speed" area: a grey outline on a pale fill.
    QPainter p(this);
    // The geometry is in dialog coordinates, as frame_ is a direct child. For a frame spanning x
    // 100 to 179 the outline falls at 98 and 181, two pixels clear on both sides, because drawRect
    // with a 1 pixel pen reaches one pixel past the rectangle's width.
    const QRect area = frame_->geometry().adjusted(-2, -2, 1, 1);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(QColor(0xFF, 0xFD, 0xC9));
    p.drawRect(area);
}
