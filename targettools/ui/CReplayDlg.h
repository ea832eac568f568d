#pragma once
// "Replay" (dialog 187): plays, pauses and stops the replay of a log, picks
// its speed and jumps to another time. The slider (CReplaySliderCtrl) spans
// the log's time range in whole seconds and seeks where its thumb is let go
// or its channel is clicked; the lamp (CReplayStatic) shows the play state
// and the current and end times. Speed and seeks act on the document's
// ReplayThread directly; play, pause, resume and stop go through the
// application (hooks), which also moves its logging state.
#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "ReplayGeometry.h"

class ReplayThread;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// What the dialog asks of the application.
struct ReplayDialogHooks {
    // The logging state: 6 replay stopped, 7 replaying, 8 replay paused.
    std::function<int()> loggingState;
    std::function<void()> start;  // Play while stopped
    std::function<void()> pause;  // Play while playing
    std::function<void()> resume; // Play while paused
    std::function<void()> stop;
    // The dialog was closed (the main frame then destroys it).
    std::function<void()> closed;
};

class CReplaySliderCtrl : public QWidget {
public:
    enum { UM_REPLAY_SEEK = 1131 };
    explicit CReplaySliderCtrl(QWidget* parent = nullptr);

    // Origin of position 0, range 0 .. (last - origin) / 1 s.
    void SetTimeRange(uint64_t origin, uint64_t last);
    // A time distance from the origin.
    void SetPosition(uint64_t offset);
    // The thumb's time while it is dragged or let go; false otherwise.
    bool GetDraggedTime(uint64_t& time) const;
    // The thumb and channel images (drawn; the wide channel when the font's
    // "A" is wider than 11 pixels).
    void LoadBitmaps();
    replay_geometry::Rect GetThumbRect() const;

    int Position() const { return position_; }
    int Maximum() const { return maximum_; }
    uint64_t Origin() const { return origin_; }
    // UM_REPLAY_SEEK: the time, high and low 32 bits.
    std::function<void(uint32_t high, uint32_t low)> onSeek;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    replay_geometry::Rect Client() const;
    uint64_t origin_ = 0;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
    bool releasing_ = false;
    bool dragging_ = false;
    int grabOffset_ = 0;
    QPixmap channel_;
    QPixmap thumb_;
};

class CReplayStatic : public QWidget {
public:
    explicit CReplayStatic(QWidget* parent = nullptr);
    void SetState(const std::string& text);
    void SetTimeText(const std::string& text);
    const std::string& State() const { return state_; }
    const std::string& TimeText() const { return timeText_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string state_ = "Stopped";
    std::string timeText_;
};

class CReplayDlg : public QDialog {
public:
    enum {
        IDD = 187,
        IDC_SPEED_COMBO = 1015,
        IDC_SLIDER = 1149,
        IDC_PLAY = 1150,
        IDC_STOP = 1152,
        IDC_LAMP = 1154,
        IDC_FRAME = 1155,
        IDC_SPEED_LABEL = 1156,
        kPositionTimerMs = 100, // the clock moves every 100 ms while playing at x1
    };
    static constexpr const char* kTitle = "Replay";
    enum LoggingState { kStopped = 6, kPlaying = 7, kPaused = 8 };

    CReplayDlg(ReplayThread& replay, ReplayDialogHooks hooks, QWidget* parent = nullptr);
    ~CReplayDlg() override;

    void InitSlider();
    void RefreshState();
    void EnableControls(bool play, bool stop, const std::string& text);
    void UpdatePosition();
    void RefreshAll();
    void EnablePlay(bool enable);

    void OnSpeedChange(int index);
    void OnPlay();
    void OnStop();
    // UM_REPLAY_SEEK.
    void OnSeek(uint32_t high, uint32_t low);

    CReplaySliderCtrl* Slider() const { return slider_; }
    CReplayStatic* Lamp() const { return lamp_; }
    QComboBox* SpeedCombo() const { return speed_; }
    QPushButton* PlayButton() const { return play_; }
    QPushButton* StopButton() const { return stop_; }
    bool PositionTimerRunning() const;

protected:
    // Escape closes as the title bar does.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int State() const { return hooks_.loggingState ? hooks_.loggingState() : kStopped; }

    ReplayThread& replay_;
    ReplayDialogHooks hooks_;
    QComboBox* speed_;
    QPushButton* play_;
    QPushButton* stop_;
    CReplayStatic* lamp_;
    CReplaySliderCtrl* slider_;
    QWidget* frame_;
    QLabel* speedLabel_;
    QTimer* timer_;
};
