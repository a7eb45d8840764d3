/*
 * Turns each frame's latched input into script events, one per line. Open writes a head with the
 * seed and screen size; RecordFrame then builds all of a frame's events in one buffer, steps back
 * over the closing bracket and writes the events with a new bracket. Keys and the stick are
 * compared with the last recorded values, so only changes are written. After a failed write, later
 * frames are skipped.
 */
#include "engine/input/InputRecorder.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
static_assert(int(Key::Count) <= 32, "the recorder's key table is too small");

// Nine significant digits bring a float back bit for bit, which an exact replay needs.
void AppendFloat(std::string& out, float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    out += text;
}
}  // namespace

InputRecorder::~InputRecorder() {
    if (file_) std::fclose(file_);
}

std::string InputRecorder::Open(const std::string& file, unsigned long long seed) {
    // Binary mode keeps each line break one byte, which the seek of three bytes in RecordFrame
    // counts on.
    file_ = std::fopen(file.c_str(), "wb");
    if (!file_) return "cannot be written";
    char head[160];
    std::snprintf(head, sizeof head, "[\n{\"t\": 0, \"seed\": %llu},\n{\"t\": 0, \"screen\": [%d, %d]}\n]\n", seed,
                  Screen::Width(), Screen::Height());
    Write(head);
    std::fflush(file_);
    return failed_ ? "cannot be written" : "";
}

void InputRecorder::Write(const char* text) {
    if (!file_ || failed_) return;
    if (std::fputs(text, file_) < 0) failed_ = true;
}

void InputRecorder::RecordFrame(float time, float deltaTime) {
    if (!file_ || failed_) return;
    frame_.clear();
    std::string t = "{\"t\": ";
    AppendFloat(t, time);
    // The head always holds two events, so a leading comma is right for every later one.
    auto begin = [&] { frame_ += ",\n" + t; };

    begin();
    frame_ += ", \"dt\": ";
    AppendFloat(frame_, deltaTime);
    frame_ += "}";
    for (int k = 0; k < int(Key::Count); ++k) {
        // This is the latched state, so a tap between two frames is recorded as down now and up in
        // the next frame.
        const bool down = Input::GetKey(Key(k));
        if (down == down_[k]) continue;
        down_[k] = down;
        begin();
        frame_ += ", \"key\": \"";
        frame_ += KeyName(Key(k));
        frame_ += down ? "\", \"down\": true}" : "\", \"down\": false}";
    }
    if (Input::StickX() != stick_) {
        stick_ = Input::StickX();
        begin();
        frame_ += ", \"stick\": ";
        AppendFloat(frame_, stick_);
        frame_ += "}";
    }
    // A finger that stands still needs no event: the replayed one stays where it was put.
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const Touch& touch = Input::GetTouch(i);
        if (touch.phase == TouchPhase::Stationary) continue;
        begin();
        frame_ += ", \"touch\": [";
        AppendFloat(frame_, touch.position.x);
        frame_ += ", ";
        AppendFloat(frame_, touch.position.y);
        char finger[48];
        std::snprintf(finger, sizeof finger, "], \"finger\": %lld", touch.fingerId);
        frame_ += finger;
        frame_ += touch.phase == TouchPhase::Ended ? ", \"up\": true}" : "}";
    }
    // These three closing bytes are the ones the next call steps over.
    frame_ += "\n]\n";
    // Back over the closing bracket of the last frame, so the file ends complete again.
    if (std::fseek(file_, -3, SEEK_END) != 0) {
        failed_ = true;
        return;
    }
    Write(frame_.c_str());
    if (std::fflush(file_) != 0) failed_ = true;
}

}  // namespace engine
