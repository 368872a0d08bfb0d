// The markers of the demo host's song as the host page reads them for the window's marker list
// and the console's rows: their starts in the format the transport shows the position in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "quorix/music/mediatimeparams.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/pages/pagemodels.h"

namespace host_markers_test {

using namespace Tessaly;

class HostMarkersTest : public Tessaly::Test::DemoClientFixture {};

TEST_F(HostMarkersTest, MarkerStartsShowInTheTransportsPositionFormat) {
    struct Case {
        TimeFormat format;
        std::vector<std::string> starts;  // "Start", "#2", "#3", "End" at 0, 120, 240 and 300 s
    } cases[] = {
        {TimeFormats::kSeconds, {"00:00:00.000", "00:02:00.000", "00:04:00.000", "00:05:00.000"}},
        {TimeFormats::kMusical, {"0001.01.01.00", "0061.01.01.00", "0121.01.01.00", "0151.01.01.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts[1]);
        client->getTransport()->getPrimaryMediaTime()->setFormat(c.format);
        const HostPageModel page = readHostPage(*client, nullptr);
        std::vector<std::string> starts, texts;
        for (const MarkerRow& marker : page.markers) {
            starts.push_back(marker.start);
            texts.push_back(marker.text);
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(texts, (std::vector<std::string>{"Start", "#2", "#3", "End"}));
        // The same text as the position's at that time.
        String shown;
        client->getTransport()->getPrimaryMediaTime()->printValue(shown, Variant(120.0));
        EXPECT_EQ(utf8Text(shown), starts[1]);
    }
}

}  // namespace host_markers_test
