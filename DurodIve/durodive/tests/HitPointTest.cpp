// What a token shows of its hit points to the local player, by owner,
// setting and shared variable, and how a note's text wraps.
#include <gtest/gtest.h>

#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIveTestHost.h"

namespace {

using durodivetest::TestHost;

// Checks two display rules without drawing anything. For hit points, each table row sets at most
// one option in the host, has the window reread its options and asks a new token for its mode. For
// notes, wrapping is given a made-up text measure, so the results depend on no font.
TEST(TokenHitPoints, TheModeFollowsOwnerSettingsAndSharedVariables)
{
    TestHost host;
    DurodIveState window(host, TTID("DuroDuroDuroDuroDuro"));
    const TTID other("OtherPlayerOtherPlay");
    struct Case
    {
        const char* what;
        TTID owner;
        const char* key;  // a setting or shared variable set for the case
        int value;
        int current, maximum;
        // The expected mode: 0 shows nothing, 1 to 3 are icons from healthy to badly hurt, 4 is
        // the damage-only icon and 5 the bar.
        int mode;
    };
    // The values sit close to the limits: 14 of 20 is 0.70, just above two thirds, 7 of 20 is
    // 0.35, just above a third, and 6 of 20 is 0.30, just below it.
    const Case cases[] = {
        {"own token, default bar", host.player, nullptr, 0, 7, 20, 5},
        {"own token, hidden", host.player, "token-hide-hps", 1, 7, 20, 0},
        {"own token, icons", host.player, "my-token-display-hps", 1, 7, 20, 2},
        {"own token, damage only, hurt", host.player, "my-token-display-hps", 2, 7, 20, 4},
        {"own token, damage only, whole", host.player, "my-token-display-hps", 2, 20, 20, 0},
        {"own token, unknown mode", host.player, "my-token-display-hps", 7, 7, 20, 0},
        {"referee's token, default icons", host.refereeId, nullptr, 0, 7, 20, 2},
        {"referee's token, above two thirds", host.refereeId, nullptr, 0, 14, 20, 1},
        {"referee's token, below a third", host.refereeId, nullptr, 0, 6, 20, 3},
        {"referee's token, no maximum", host.refereeId, nullptr, 0, 0, 0, 0},
        {"referee's token, bar", host.refereeId, "gm_token_npc_hp_mode", 3, 7, 20, 5},
        {"another player's token, default bar", other, nullptr, 0, 7, 20, 5},
        {"another player's token, nothing", other, "gm_token_pc_hp_mode", 0, 7, 20, 0},
        // Hiding one's own hit points leaves other tokens as they are.
        {"another player's token, own hidden", other, "token-hide-hps", 1, 7, 20, 5},
    };
    for (const Case& c : cases) {
        // Both maps are emptied so that no row inherits the option of the one before.
        host.settings.clear();
        host.shared.clear();
        if (c.key) {
            // Keys that begin with gm_ are shared variables; the others are the local player's
            // settings.
            const std::string key = c.key;
            (key.rfind("gm_", 0) == 0 ? host.shared : host.settings)[key] = c.value;
        }
        window.ReadDisplayOptions();  // as a paint does
        ObjectToken token(TTID("TokenTokenTokenToken"), &window, TTID(), {0, 0}, {70, 70}, TTID(),
                          0);
        token.Owner = c.owner;
        token.SetHitPoints(c.current, c.maximum);
        EXPECT_EQ(token.GetHitPointMode(), c.mode) << c.what;
        EXPECT_EQ(token.HasHealthIcon(), c.mode >= 1 && c.mode <= 4) << c.what;
    }
}

TEST(NoteText, WrapsAfterDelimitersAndAWideFirstWordStartsTheSecondLine)
{
    // Ten units for each character keeps the widths easy to work out.
    const auto measure = [](const wxString& s) { return int(s.length()) * 10; };
    // "Trap door " measures 100 and fits in 105, while the whole text needs 140. The space stays
    // at the end of its line.
    EXPECT_EQ(ObjectAnnotation::WrapLines("Trap door here", 105, measure),
              (std::vector<wxString>{"Trap door ", "here"}));
    EXPECT_EQ(ObjectAnnotation::WrapLines("a-b,c", 200, measure), (std::vector<wxString>{"a-b,c"}));
    // "Unfathomable " measures 130 against 60, so the first line is left empty and the word goes
    // unbroken onto the second.
    EXPECT_EQ(ObjectAnnotation::WrapLines("Unfathomable pit", 60, measure),
              (std::vector<wxString>{"", "Unfathomable ", "pit"}));
}

}  // namespace
