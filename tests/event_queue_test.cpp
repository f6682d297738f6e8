// The platforms' event queue: keys, pointer actions and the page's button come out in the order they went
// in, each with its own position and modifiers, and a full queue drops what comes after.
#include <gtest/gtest.h>

#include <string>

#include "platform/key_table.h"

namespace {

std::string Describe(const InputEvent& event) {
  const PointerEvent& p = event.Pointer;
  switch (event.Type) {
    case InputEvent::Kind::None: return "none";
    case InputEvent::Kind::Key: return "key " + std::to_string(event.Pressed);
    case InputEvent::Kind::SavePicture: return "save picture";
    case InputEvent::Kind::Pointer:
      return "pointer " + std::to_string(static_cast<int>(p.Action)) + " at " + std::to_string(p.X) + "," +
             std::to_string(p.Y) + (p.Shift ? " shift" : "") + (p.Ctrl ? " ctrl" : "") + " notches " +
             std::to_string(p.Notches);
  }
  return "?";
}

PointerEvent Pointer(PointerAction action, float x, float y, bool shift = false, bool ctrl = false, int notches = 0) {
  return {action, x, y, shift, ctrl, notches, 0, 0, 0, 0};
}

TEST(EventQueue, KeysAndPointerActionsComeOutInTheOrderGivenWithTheirOwnValues) {
  const InputEvent given[] = {
      KeyEvent('a'),
      PointerInput(Pointer(PointerAction::Press, 10.5f, 20.25f, true)),
      KeyEvent(KeyF2),
      PointerInput(Pointer(PointerAction::Move, 11, 21, false, true)),
      SavePictureEvent,
      PointerInput(Pointer(PointerAction::Move, 12, 22, true, true)),
      KeyEvent(BreakKey),
      PointerInput(Pointer(PointerAction::Release, 13, 23)),
      PointerInput(Pointer(PointerAction::RightPress, 14, 24)),
      PointerInput(Pointer(PointerAction::Wheel, 0, 0, false, false, -3)),
      KeyEvent(KeyEnter),
  };
  EventQueue queue;
  // The second round starts part way round the ring, so that the counters wrap past its end.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < (round == 0 ? 0 : 250); ++i) {
      PushEvent(queue, KeyEvent('x'));
      PopEvent(queue);
    }
    for (const InputEvent& event : given) PushEvent(queue, event);
    for (const InputEvent& event : given) {
      ASSERT_TRUE(EventWaiting(queue)) << "round " << round;
      EXPECT_EQ(Describe(PopEvent(queue)), Describe(event)) << "round " << round;
    }
    EXPECT_FALSE(EventWaiting(queue)) << "round " << round;
  }
}

TEST(EventQueue, AFullQueueKeepsEveryWaitingPointerActionAndDropsTheNext) {
  EventQueue queue;
  for (unsigned i = 0; i <= EventQueue::Size; ++i)
    PushEvent(queue, PointerInput(Pointer(PointerAction::Move, static_cast<float>(i), 1)));
  PushEvent(queue, KeyEvent('q'));
  for (unsigned i = 0; i < EventQueue::Size; ++i) {
    ASSERT_TRUE(EventWaiting(queue));
    EXPECT_EQ(Describe(PopEvent(queue)), Describe(PointerInput(Pointer(PointerAction::Move, static_cast<float>(i), 1))));
  }
  EXPECT_FALSE(EventWaiting(queue));
}

}  // namespace
