// The undo and redo rules of the work queue: the limit of 99 kept edits,
// redo cleared by a new edit, an edit that refuses to be undone blocking the
// older ones, the token fiddles and their swap, and the change events.
#include <memory>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "DurodIve/app/AppEvents.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIveTestHost.h"

namespace {

using durodivetest::TestHost;

// An item that counts its calls and deaths and answers as told.
class CountingItem : public WorkItem
{
  public:
    // The counts live outside the item because the queue owns and destroys its items. The
    // destructor still writes here, so a Log must outlive the queue.
    struct Log
    {
        int applied = 0;
        int undone = 0;
        int deleted = 0;
    };
    // The two answers are fixed for the item's life, so an item that refuses an undo refuses a
    // repeated one as well.
    CountingItem(Log& log, bool applies = true, bool undoes = true)
        : WorkItem(99), m_log(log), m_applies(applies), m_undoes(undoes)
    {
    }
    ~CountingItem() override { ++m_log.deleted; }
    bool Apply(DurodIveState&) override
    {
        ++m_log.applied;
        return m_applies;
    }
    bool Undo(DurodIveState&) override
    {
        ++m_log.undone;
        return m_undoes;
    }

  private:
    Log& m_log;
    bool m_applies;
    bool m_undoes;
};

class Queue : public ::testing::Test
{
  protected:
    // A running total since the fixture was built, so an expected number adds up the events of the
    // earlier steps in the test.
    size_t Changes() const { return host.frame.Count(EVT_WORK_QUEUE_CHANGED); }

    // The order matters: window is built from host and queue from window, and members die in
    // reverse, so the queue goes first.
    TestHost host;
    DurodIveState window{host, TTID("DuroDuroDuroDuroDuro")};
    // Before the queue, whose items count into them to the end.
    CountingItem::Log log;
    CountingItem::Log other;
    WorkQueue queue{TTID("DuroDuroDuroDuroDuro"), window};
};

TEST_F(Queue, KeepsTheNewest99Edits)
{
    CountingItem::Log& first = other;
    queue.Add(std::make_unique<CountingItem>(first));
    // The first item plus these 99 makes 100, one over the limit, so the last Add drops the
    // oldest.
    for (int i = 0; i < 99; ++i)
        queue.Add(std::make_unique<CountingItem>(log));
    EXPECT_EQ(queue.GetUndoCount(), 99u);
    EXPECT_EQ(first.deleted, 1);
    // One event for each of the 100 adds; dropping the oldest item sends none of its own.
    EXPECT_EQ(Changes(), 100u);
    // Undoing all of them leaves the first one out.
    while (queue.Undo()) {
    }
    EXPECT_EQ(log.undone, 99);
    EXPECT_EQ(first.undone, 0);
    EXPECT_EQ(queue.GetRedoCount(), 99u);
}

TEST_F(Queue, UndoRedoAndANewEditDroppingTheRedoItems)
{
    queue.Add(std::make_unique<CountingItem>(log));
    queue.Add(std::make_unique<CountingItem>(log));
    ASSERT_TRUE(queue.Undo());
    ASSERT_TRUE(queue.Undo());
    EXPECT_FALSE(queue.Undo());
    EXPECT_EQ(queue.GetRedoCount(), 2u);
    ASSERT_TRUE(queue.Redo());
    // Two calls come from the adds and one from Redo, which runs Apply again.
    EXPECT_EQ(log.applied, 3);
    EXPECT_EQ(queue.GetUndoCount(), 1u);
    // Two adds, two undos and one redo; the Undo that found nothing sends no event.
    EXPECT_EQ(Changes(), 5u);

    queue.Add(std::make_unique<CountingItem>(other));
    EXPECT_EQ(queue.GetRedoCount(), 0u);
    EXPECT_EQ(log.deleted, 1);  // the redo item
    EXPECT_FALSE(queue.Redo());
    EXPECT_EQ(queue.GetUndoCount(), 2u);
}

TEST_F(Queue, NothingToAddOrAFailedEditChangesNothing)
{
    queue.Add(nullptr);
    queue.Add(queue.NewDungeonLayout(0, 0, 70, 70));  // the base has no such edit
    queue.Add(queue.NewRevealRect(0, 0, 70, 70, true));
    // Add runs Apply at once and, when it returns false, destroys the item instead of keeping it.
    queue.Add(std::make_unique<CountingItem>(log, false));
    EXPECT_EQ(log.applied, 1);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(queue.GetUndoCount(), 0u);
    EXPECT_EQ(Changes(), 0u);
}

TEST_F(Queue, AnEditThatCannotBeUndoneBlocksOlderOnesAndSaysSo)
{
    struct Capture : wxLog
    {
        int lines = 0;
        void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++lines; }
    } capture;
    // capture is a local, so the former target must be back before the function returns. Only
    // EXPECT checks stand in between: a failing ASSERT would return early and leave wxLog with a
    // dead pointer.
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    wxLog::SetLogLevel(wxLOG_Max);

    CountingItem::Log& older = other;
    queue.Add(std::make_unique<CountingItem>(older));
    queue.Add(std::make_unique<CountingItem>(log, true, false));
    // The refusing item stays on top after a failed undo, so the second call meets it again and
    // never reaches the older one.
    EXPECT_FALSE(queue.Undo());
    EXPECT_FALSE(queue.Undo());
    EXPECT_EQ(older.undone, 0);
    EXPECT_EQ(queue.GetUndoCount(), 2u);
    EXPECT_EQ(queue.GetRedoCount(), 0u);
    EXPECT_EQ(Changes(), 2u);
    EXPECT_EQ(capture.lines, 2);
    wxLog::SetActiveTarget(previous);
}

class Fiddle : public Queue
{
  protected:
    void SetUp() override
    {
        ObjectToken t(TTID("TokenTokenTokenToken"), &window, TTID(), ttPoint(70, 70),
                      ttSize(70, 70), TTID(), 2);
        window.AddObject(t);
    }
    // Looked up afresh on each call, because the window's copy may be replaced. REQUIRES: the
    // token is in the window, as the result is dereferenced unchecked.
    ttObject& Token() { return *window.FindObject(TTID("TokenTokenTokenToken")); }
};

TEST_F(Fiddle, MoveUndoRedo)
{
    queue.Add(queue.NewTokenMove(Token(), ttPoint(140, 35)));
    EXPECT_EQ(Token().Position, ttPoint(140, 35));
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(Token().Position, ttPoint(70, 70));
    ASSERT_TRUE(queue.Redo());
    EXPECT_EQ(Token().Position, ttPoint(140, 35));
    EXPECT_EQ(queue.GetUndoCount(), 1u);
    EXPECT_EQ(queue.GetRedoCount(), 0u);
}

TEST_F(Fiddle, ResizeAndHeadingSwapTheirValues)
{
    queue.Add(queue.NewTokenMoveResize(Token(), ttPoint(0, 0), ttSize(140, 140)));
    queue.Add(queue.NewTokenHeading(Token(), 5));
    EXPECT_EQ(Token().Size, ttSize(140, 140));
    EXPECT_EQ(Token().Position, ttPoint(0, 0));
    EXPECT_EQ(Token().Heading, 5);
    // Undo runs newest first: the heading goes back to 2 while the size stays 140, then one more
    // undo restores position and size together.
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(Token().Heading, 2);
    EXPECT_EQ(Token().Size, ttSize(140, 140));
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(Token().Size, ttSize(70, 70));
    EXPECT_EQ(Token().Position, ttPoint(70, 70));
}

TEST_F(Fiddle, ActsOnANewerCopyAndFailsWhenTheTokenIsGone)
{
    queue.Add(queue.NewTokenMove(Token(), ttPoint(210, 0)));
    // The object list replaces the window's copy by a newer one.
    std::unique_ptr<ttObject> newer = Token().Clone();
    // The clone was taken after the move, so it stands at (210, 0); the undo has to find it by id,
    // not by an old pointer.
    window.RemoveObject(newer->Id);
    window.AddObject(*newer);
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(Token().Position, ttPoint(70, 70));

    window.RemoveObject(newer->Id);
    // A redo without its token fails but keeps the item, so the redo count stays 1.
    EXPECT_FALSE(queue.Redo());
    EXPECT_EQ(queue.GetRedoCount(), 1u);
    queue.Add(queue.NewTokenMove(*newer, ttPoint(0, 0)));
    EXPECT_EQ(queue.GetUndoCount(), 0u);
}

}  // namespace
