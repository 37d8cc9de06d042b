// The toolkit's base library, started once for a whole test run. Linked (as
// the object library tt_test_wxbase, so that its registration is never left
// out) into the test binaries whose cases use the base library without an
// application object of their own.
#include <memory>

#include <gtest/gtest.h>
#include <wx/init.h>

namespace {

class WxBaseTestEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        m_init = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_init->IsOk()) << "the toolkit's base library did not start";
    }
    void TearDown() override { m_init.reset(); }

  private:
    std::unique_ptr<wxInitializer> m_init;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new WxBaseTestEnvironment);

}  // namespace
