// The main frame of a window case: how it is made (title, place, size,
// style), a frame destroyed with the value that holds it, and a fixture whose
// cases make one and have it destroyed after them. GUI thread.
#pragma once

#include <optional>

#include <gtest/gtest.h>

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/GuiTestSupport.h"

namespace guitest {

// How a case's frame is made; the defaults are the program's own.
struct FrameShape
{
    wxString title = "Tavrinel Virtual Table Top";
    wxPoint position = wxDefaultPosition;
    wxSize size = wxSize(1024, 768);
    long style = wxDEFAULT_FRAME_STYLE;
};

// One main frame, made at construction. Destroy (or the destructor) hands it
// to the toolkit for deletion and runs the pending deletions, so that the
// next case starts without it; a frame that closed itself is left alone.
class TestFrame
{
  public:
    explicit TestFrame(const FrameShape& shape = FrameShape())
        : m_frame(
              new AppFrame(nullptr, wxID_ANY, shape.title, shape.position, shape.size, shape.style))
    {
    }
    ~TestFrame() { Destroy(); }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    AppFrame* get() const { return m_frame.get(); }
    AppFrame& operator*() const { return *m_frame; }
    AppFrame* operator->() const { return m_frame.get(); }

    // Nothing when it is gone already.
    void Destroy()
    {
        if (!m_frame)
            return;
        m_frame->Destroy();
        m_frame.Release();
        PumpFor(20);
    }

  private:
    wxWeakRef<AppFrame> m_frame;  // null once the frame is gone
};

// A fixture (over ::testing::Test or a parameterised one) whose case makes
// its frame with MakeFrame; TearDown destroys it. A fixture that undoes
// links to the frame does so before it calls this TearDown.
template <class Base = ::testing::Test>
class FrameFixture : public Base
{
  protected:
    AppFrame* MakeFrame(const FrameShape& shape = FrameShape())
    {
        m_testFrame.emplace(shape);
        return m_testFrame->get();
    }
    // The frame destroyed before the case ends; nothing without one.
    void DestroyFrame() { m_testFrame.reset(); }
    void TearDown() override { DestroyFrame(); }

  private:
    std::optional<TestFrame> m_testFrame;
};

}  // namespace guitest
