// The touches as the one stylus: sequences of touch events, each with the
// stylus messages it must give, among them two thumbs typing with overlap.
#include "platform/host/desktop_touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum EventKind { kDown, kMotion, kUp, kCancel };

struct Event {
    EventKind kind;
    int32_t id;
    double x, y;
};

// Runs the events from no touch and lists the stylus messages as
// "down X Y", "move X Y" and "up X Y".
std::vector<std::string> Steps(const std::vector<Event>& events) {
    DesktopTouch touch{};
    std::vector<std::string> out;
    for (const Event& e : events) {
        DesktopTouchStep steps[kDesktopTouchSteps];
        int count = 0;
        switch (e.kind) {
        case kDown: count = DesktopTouchDown(&touch, e.id, e.x, e.y, steps); break;
        case kMotion: count = DesktopTouchMotion(&touch, e.id, e.x, e.y, steps); break;
        case kUp: count = DesktopTouchUp(&touch, e.id, steps); break;
        case kCancel: count = DesktopTouchCancel(&touch, steps); break;
        }
        EXPECT_LE(count, kDesktopTouchSteps);
        for (int i = 0; i < count; i++) {
            const char* name = steps[i].message == WM_LBUTTONDOWN ? "down"
                               : steps[i].message == WM_MOUSEMOVE ? "move"
                               : steps[i].message == WM_LBUTTONUP ? "up"
                                                                  : "?";
            out.push_back(std::string(name) + " " + std::to_string((int)steps[i].x) + " " +
                          std::to_string((int)steps[i].y));
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> steps;
};

TEST(DesktopTouch, NewestTouchIsTheStylus) {
    const Case cases[] = {
        {"one tap", {{kDown, 3, 10, 20}, {kUp, 3, 0, 0}}, {"down 10 20", "up 10 20"}},
        {"a drag lifts where it ended",
         {{kDown, 0, 10, 20}, {kMotion, 0, 15, 25}, {kUp, 0, 0, 0}},
         {"down 10 20", "move 15 25", "up 15 25"}},
        // Keys 1, 2, 3 and 4, each landing before the one before lifts.
        {"two thumbs with overlap",
         {{kDown, 0, 1, 1},
          {kDown, 1, 2, 2},
          {kUp, 0, 0, 0},
          {kDown, 0, 3, 3},
          {kUp, 1, 0, 0},
          {kDown, 1, 4, 4},
          {kUp, 0, 0, 0},
          {kUp, 1, 0, 0}},
         {"down 1 1", "up 1 1", "down 2 2", "up 2 2", "down 3 3", "up 3 3", "down 4 4", "up 4 4"}},
        {"the lifted touch lifts at its last point, and its motion is no stylus",
         {{kDown, 5, 1, 1}, {kMotion, 5, 7, 8}, {kDown, 6, 2, 2}, {kMotion, 5, 9, 9}, {kUp, 5, 0, 0}, {kUp, 6, 0, 0}},
         {"down 1 1", "move 7 8", "up 7 8", "down 2 2", "up 2 2"}},
        {"a third touch over two",
         {{kDown, 0, 1, 1}, {kDown, 1, 2, 2}, {kDown, 2, 3, 3}, {kUp, 2, 0, 0}},
         {"down 1 1", "up 1 1", "down 2 2", "up 2 2", "down 3 3", "up 3 3"}},
        {"a cancel lifts the stylus once",
         {{kDown, 0, 1, 1}, {kDown, 1, 2, 2}, {kCancel, 0, 0, 0}, {kUp, 1, 0, 0}, {kCancel, 0, 0, 0}},
         {"down 1 1", "up 1 1", "down 2 2", "up 2 2"}},
        {"no touch down: up, motion and cancel do nothing",
         {{kUp, 0, 0, 0}, {kMotion, 0, 4, 4}, {kCancel, 0, 0, 0}},
         {}},
        {"an id used again after its lift is a new touch",
         {{kDown, 0, 1, 1}, {kUp, 0, 0, 0}, {kUp, 0, 0, 0}, {kDown, 0, 2, 2}, {kUp, 0, 0, 0}},
         {"down 1 1", "up 1 1", "down 2 2", "up 2 2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Steps(c.events), c.steps) << c.name;
}

}   // namespace
