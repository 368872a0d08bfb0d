// The cairo port: device scale, clipping, PNG output, and a small drawing against its golden
// image.
#include "quorix/gui/cairoport.h"

#include "quorix/xml.h"

#include "golden_image.h"
#include "test_stream.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Fontconfig keeps its caches until the process ends (giving them back with FcFini asserts
// while cairo still holds fonts): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    // The function is found by its exact name and C linkage: the leak sanitizer's runtime calls it
    // for its suppression list. Each line of the list has the form leak:pattern, and a leak is
    // dropped when the pattern matches a module or function in its allocation stack. In a build
    // without the sanitizer nothing calls it.
    return "leak:libfontconfig.so\n";
}

namespace Quorix {
namespace {

// drawSample paints with these three colours, so changing one changes the golden image too. The
// corner check at the end of the drawing test also counts on the 160 of kGreen.
const Color kRed(255, 0, 0);
const Color kGreen(0, 160, 0);
const Color kWhite(255, 255, 255);

// Width and height are logical pixels; the surface behind the port has scale times as many each
// way. A refused size comes back as an empty pointer, so a test that could meet one checks the
// result before using it.
AutoPtr<IImagePort> makePort(int32 width, int32 height, float scale) {
    return AutoPtr<IImagePort>::adopt(CreateCairoImagePort(width, height, scale));
}

TEST(CairoPortTest, RefusesSizesOutsideTheRange) {
    struct Case {
        int32 width, height;
        float scale;
        bool made;
    };
    // The limit of 16384 applies to device pixels, not to logical ones: 8192 at scale 2 gives
    // 16384 and is made, while 8193 at scale 2 gives 16386 and is refused. Zero and negative sides
    // are refused, but a scale of 0 is not.
    const Case cases[] = {
        {1, 1, 1, true},    {0, 10, 1, false},      {10, -1, 1, false},    {16384, 1, 1, true},
        {8192, 1, 2, true}, {8193, 1, 2, false},    {16385, 1, 1, false},  {10, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        auto port = makePort(c.width, c.height, c.scale);
        EXPECT_EQ(port.get() != nullptr, c.made);
    }
    // A scale of 0 is taken as 1, so the port reports the factor it really draws with and not the
    // number it was given.
    EXPECT_EQ(makePort(10, 10, 0)->getContentScaleFactor(), 1.0f);
}

TEST(CairoPortTest, DrawsInLogicalPixelsAtTheDeviceScale) {
    auto port = makePort(20, 10, 2);
    ASSERT_TRUE(port);
    // Sizes and getPixel count device pixels, while the drawing calls take logical ones. The mix
    // runs through the whole test: at scale 2 a logical coordinate is doubled before it is read
    // back.
    EXPECT_EQ(port->getPixelWidth(), 40);
    EXPECT_EQ(port->getPixelHeight(), 20);
    port->fillRect({0, 0, 5, 5}, kRed);
    // The right and bottom edges are exclusive. Logical 5 becomes device 10, so 9 is the last
    // filled column and 10 the first empty one.
    EXPECT_EQ(port->getPixel(9, 9), kRed);
    EXPECT_EQ(port->getPixel(10, 9), Color(0u));  // outside the filled area: transparent
    EXPECT_EQ(port->getPixel(-1, 0), Color());    // outside the surface: opaque black

    // A translation and a clip, undone by restore.
    port->saveState();
    port->addTransform(Transform::translation(10, 0));
    // The clip is added after the translation and therefore moves with it: logical 0 to 2 becomes
    // 10 to 12, or device columns 20 to 24. Device pixel (23, 3) is the last one inside. Added
    // before the translation, the clip would shut out the whole fill.
    port->addClip({0, 0, 2, 2});
    port->fillRect({0, 0, 5, 5}, kGreen);
    EXPECT_TRUE(port->restoreState());
    // One state was saved, so the second restore finds none and says so by returning false.
    EXPECT_FALSE(port->restoreState());
    EXPECT_EQ(port->getPixel(20, 0), kGreen);
    EXPECT_EQ(port->getPixel(23, 3), kGreen);
    EXPECT_EQ(port->getPixel(24, 4), Color(0u));  // clipped away
    // This corner is still transparent, so the fill is not mixed with anything and keeps its alpha
    // of 128. Blue reads near 255 and not near 128 because getPixel gives the colour without the
    // alpha multiplied in; the margin of 1 allows for rounding on the way back.
    port->fillRect({15, 5, 20, 10}, Color(0, 0, 255, 128));
    Color half = port->getPixel(39, 19);
    EXPECT_EQ(half.getAlpha(), 128);
    EXPECT_NEAR(half.getBlue(), 255, 1);
}

TEST(CairoPortTest, MeasuresTextInThePinnedFace) {
    auto port = makePort(10, 10, 1);
    Font font;
    font.size = 20;
    // The checks hold in a proportional face only: in a monospaced one both texts would be equally
    // wide. The height is bounded loosely, between 1 and 1.5 times the font size, and an empty
    // text has no width.
    Point wide = port->measureString(String::fromASCII("WWWW"), font);
    Point narrow = port->measureString(String::fromASCII("iiii"), font);
    EXPECT_GT(wide.x, narrow.x);
    EXPECT_GE(wide.y, 20);
    EXPECT_LE(wide.y, 30);
    EXPECT_EQ(port->measureString(String(), font).x, 0);
}

// A text drawn again on the same port, under another transform or in another font, shows as it
// does drawn once on a new port: nothing of an earlier draw of the same words carries over.
TEST(CairoPortTest, TextDrawnAgainMatchesTextDrawnOnANewPort) {
    struct Case {
        const char* name;
        Transform transform;
        float size;
        uint32 style;
    };
    // The order counts, since one port goes through all the cases. The two "again" cases return to
    // an earlier transform and font after others have been used, which is where a stale cached
    // layout or glyph would show.
    const Case cases[] = {
        {"plain", Transform(), 12, Font::kNormal},
        {"moved", Transform::translation(7, 3), 12, Font::kNormal},
        {"scaled", {2, 0, 0, 2, 0, 0}, 12, Font::kNormal},
        {"plain again", Transform(), 12, Font::kNormal},
        {"larger", Transform(), 18, Font::kNormal},
        {"bold", Transform(), 12, Font::kBold},
        {"scaled again", {2, 0, 0, 2, 0, 0}, 12, Font::kNormal},
    };
    const String text = String::fromASCII("1.2.3.040");
    auto draw = [&](IImagePort& port, const Case& c) {
        // The black fill comes before the transform, so it covers the whole port and wipes the
        // text of the case before. Without it the reused port would still hold old words and
        // differ for that reason alone.
        port.fillRect({0, 0, 160, 60}, Color(0, 0, 0));
        port.saveState();
        port.addTransform(c.transform);
        Font font;
        font.size = c.size;
        font.style = c.style;
        // Under the doubling transform this box of 80 by 30 becomes 160 by 60, exactly the size of
        // the port.
        port.drawString({0, 0, 80, 30}, text, font, kWhite, kAlignLeft | kAlignTop);
        port.restoreState();
    };
    for (float scale : {1.f, 2.f}) {
        // Made once for each scale and outside the loop over the cases, so that it carries its
        // history from case to case, while the fresh port has none.
        auto reused = makePort(160, 60, scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            auto fresh = makePort(160, 60, scale);
            draw(*fresh, c);
            draw(*reused, c);
            int32 differing = 0;
            // The comparison is exact and covers each device pixel, so even a glyph shifted by a
            // fraction of a pixel is likely to be counted through its antialiased edges.
            for (int32 y = 0; y < fresh->getPixelHeight(); y++)
                for (int32 x = 0; x < fresh->getPixelWidth(); x++)
                    differing += fresh->getPixel(x, y) == reused->getPixel(x, y) ? 0 : 1;
            EXPECT_EQ(differing, 0);
        }
    }
}

// Times and positions change with every frame: a text of digits and their marks in a font seen
// before is drawn without a layout of its own, and shows exactly as its layout does, in any
// size, style and scale; any other text is laid out (once: drawn again, it is not).
TEST(CairoPortTest, DigitTextsAreDrawnFromTheFontsGlyphsAsTheirLayoutsShowThem) {
    struct Case {
        const char* text;
        float size;
        uint32 style;
        float scale;
        Transform transform;
    };
    // The last case enlarges by 1.5 and moves 80 to the left: the right edge of the text box, 150,
    // lands at 1.5 * 150 - 80 = 145, so the right-aligned text still falls on the surface of 160.
    const Case cases[] = {
        {"00:00:12.272", 13, Font::kNormal, 1, Transform()},
        {"0007.01.03.18", 13, Font::kNormal, 1, Transform()},
        {"0007.01.03.18", 20, Font::kBold, 1, Transform()},
        {"-12 : 7.0", 17.5f, Font::kItalic, 2, Transform()},
        {"1.2.3.040", 12, Font::kNormal, 1, {1.5f, 0, 0, 1.5f, -80, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at scale " + std::to_string(c.scale));
        Font font;
        font.size = c.size;
        font.style = c.style;
        const Rect rect{3, 2, 150, 40};
        auto port = makePort(160, 50, c.scale);
        port->fillRect({0, 0, 160, 50}, Color(0, 0, 0));
        port->saveState();
        port->addTransform(c.transform);
        // This draw makes whatever the font needs under the case's scale, so it has to come before
        // the layouts are counted. It runs under the same transform because another scale may need
        // a layout of its own.
        port->drawString(rect, String::fromASCII("0"), font, kWhite, kAlignLeft | kAlignTop);  // the font seen
        // The fill is transformed as well. In the last case it covers x from -80 to 160 and y from
        // 1 to 76; the top row it misses is still black from the first fill.
        port->fillRect({0, 0, 160, 50}, Color(0, 0, 0));
        const int32 layouts = CountCairoPortLayouts(port.get());
        const Point size = port->measureString(String::fromASCII(c.text), font);
        port->drawString(rect, String::fromASCII(c.text), font, kWhite, kAlignRight | kAlignVCenter);
        port->restoreState();
        // The count must stand still over both calls, measuring and drawing: a layout made by
        // either one would raise it.
        EXPECT_EQ(CountCairoPortLayouts(port.get()), layouts) << "no layout of the text";

        // The text's own layout, drawn straight with pango as the port places it.
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, port->getPixelWidth(), port->getPixelHeight());
        // The surface was created in device pixels, so the scale has to be set on it before the
        // same logical coordinates as the port's can be used. Without it the scale 2 case would be
        // drawn at half the size.
        cairo_surface_set_device_scale(surface, c.scale, c.scale);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, c.transform.a, c.transform.b, c.transform.c, c.transform.d, c.transform.tx,
                          c.transform.ty);
        // The transform must be in place before the pango context is created, because the context
        // takes over the matrix of the cairo context at that moment and picks its fonts for it.
        cairo_transform(cr, &matrix);
        cairo_font_options_t* options = cairo_font_options_create();
        // The pixels are compared exactly, so the reference needs the same rendering as the port:
        // grey antialiasing, which leaves no coloured fringes, and no hinting of outlines or
        // metrics, which would snap shapes and advances to whole pixels.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        PangoContext* context = pango_cairo_create_context(cr);
        pango_cairo_context_set_font_options(context, options);
        PangoLayout* layout = pango_layout_new(context);
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, Font::kDefaultFace);
        // An absolute size is given in device units times PANGO_SCALE, not in points, so the
        // screen's resolution plays no part. The size 17.5 becomes 17.5 * 1024 = 17920 and keeps
        // its fraction.
        pango_font_description_set_absolute_size(description, double(c.size) * PANGO_SCALE);
        pango_font_description_set_weight(description, c.style & Font::kBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(description, c.style & Font::kItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, c.text, -1);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        EXPECT_EQ(size, Point(width, height));
        // Clipping uses up the current path, so the start point of the text is set after it and
        // not before.
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        cairo_clip(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Right-aligned and centred vertically by hand. The box runs from y 2 to 40, so a layout
        // 17 high starts at 2 + (38 - 17) / 2.0 = 12.5; the half pixel has to be kept for the
        // glyphs to match.
        cairo_move_to(cr, rect.right - width, rect.top + (rect.getHeight() - height) / 2.0);
        pango_cairo_show_layout(cr, layout);
        // Cairo may still hold drawing back, so the surface is flushed before its memory is read.
        // The data pointer belongs to the surface and is good only until that is destroyed below.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int32 differing = 0, lit = 0;
        for (int32 y = 0; y < port->getPixelHeight(); y++)
            for (int32 x = 0; x < port->getPixelWidth(); x++) {
                // Rows are stride bytes apart, which may be more than width * 4. ARGB32 is a
                // 32-bit word in the machine's byte order, so blue comes first on a little-endian
                // machine. The black paint made each pixel opaque, so the premultiplied values are
                // the plain colours.
                const unsigned char* pixel = data + y * stride + x * 4;  // B, G, R, A
                const Color drawn = port->getPixel(x, y);
                differing += drawn == Color(pixel[2], pixel[1], pixel[0]) ? 0 : 1;
                // Counts the reference pixels that are not black. Two empty pictures would also
                // agree in each pixel, so a zero difference means something only if the text is
                // there.
                lit += pixel[1] > 0 ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(lit, 20) << "the text shows";
        pango_font_description_free(description);
        g_object_unref(layout);
        g_object_unref(context);
        cairo_font_options_destroy(options);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Other texts are laid out once, and again only for another scale or rotation.
    auto port = makePort(160, 50, 1);
    Font font;
    const String label = String::fromASCII("Bar 7");
    const int32 layouts = CountCairoPortLayouts(port.get());
    // Measuring makes the one layout that the three draws below then share. A translation leaves
    // it usable, which is why the count rises by 1 and not by 4.
    EXPECT_GT(port->measureString(label, font).x, 0);
    port->drawString({0, 0, 160, 50}, label, font, kWhite, kAlignLeft);
    port->saveState();
    port->addTransform(Transform::translation(20, 7));
    port->drawString({0, 0, 160, 50}, label, font, kWhite, kAlignLeft);
    port->restoreState();
    port->drawString({0, 0, 160, 50}, label, font, kWhite, kAlignLeft);
    EXPECT_EQ(CountCairoPortLayouts(port.get()), layouts + 1) << "moved, not laid out again";
    port->saveState();
    // Doubling the scale calls for a second layout of the same label, giving 2 in all.
    port->addTransform({2, 0, 0, 2, 0, 0});
    port->drawString({0, 0, 160, 50}, label, font, kWhite, kAlignLeft);
    port->restoreState();
    EXPECT_EQ(CountCairoPortLayouts(port.get()), layouts + 2);
}

// Element names as the text library's XML parser delivers them.
class ElementNames : public Unknown, public IXmlContentHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    std::string names;
    // Gathers the names in document order, each closed by a semicolon, and ignores the attributes.
    // The name is turned into UTF-8 first because the parser delivers 16-bit text.
    int32 startElement(const String& name, IStringDictionary*) override {
        MutableCString text(name, Encoding::kUTF8);
        names += std::string(text.text()) + ";";
        return 0;
    }
    int32 endElement(const String&) override { return 0; }
    int32 characterData(const uchar*, int32) override { return 0; }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }
};

// The content handler interface is answered here and any other id is left to the base class.
tresult ElementNames::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IXmlContentHandler)
    return Unknown::queryInterface(iid, object);
}

// Fontconfig reads its configuration with the 8-bit expat, the text library its documents with
// the 16-bit one: both work in one process, whichever starts first.
TEST(CairoPortTest, FontconfigAndTheTextLibrarysXmlParserWorkSideBySide) {
    auto port = makePort(10, 10, 1);
    Font font;
    font.size = 20;
    // Looking up a font makes fontconfig read its configuration, so its expat has run before the
    // parser below is created. The bounds on the size show that a usable font was found.
    Point size = port->measureString(String::fromASCII("Tessaly"), font);
    EXPECT_GT(size.x, 40);
    EXPECT_LT(size.x, 120);
    EXPECT_GE(size.y, 20);
    EXPECT_LE(size.y, 30);

    auto parser = AutoPtr<IXmlParser>::adopt(CreateXmlParser(false));
    ASSERT_TRUE(parser);
    ElementNames handler;
    parser->setHandler(&handler);
    Quorix::Test::TestStream stream("<skin><style name=\"x\"/></skin>");
    // The whole document is parsed within this call, so the handler on the stack has received its
    // names by the time it returns.
    EXPECT_EQ(parser->parse(&stream), 0);
    EXPECT_EQ(handler.names, "skin;style;");
}

TEST(CairoPortTest, WritingToAFolderThatIsNotThereGivesTheReason) {
    auto port = makePort(4, 4, 1);
    MutableCString reason;
    // The file cannot be created because its folder is missing. The call returns false and puts
    // the reason into the second argument.
    EXPECT_FALSE(port->writePNG("/nonexistent-folder/x.png", reason));
    EXPECT_FALSE(reason.isEmpty());
}

// A small drawing with every kind of call.
void drawSample(IGraphicsPort& port) {
    // The background covers the full 160 by 80 of the port. The test below reads fixed points of
    // this drawing, so moving a shape means changing its coordinates there as well as the golden
    // image.
    port.fillRect({0, 0, 160, 80}, Color(0x20, 0x22, 0x28));
    LinearGradient gradient;
    // The gradient runs straight down over the same span as its rectangle, y 8 to 72. A stop at
    // 0.3 therefore lies at 8 + 0.3 * 64 = 27.2.
    gradient.start = {0, 8};
    gradient.end = {0, 72};
    gradient.addStop(0, Color(0xF0, 0x50, 0x30));
    gradient.addStop(0.3f, Color(0xF0, 0xC0, 0x30));
    gradient.addStop(0.7f, Color(0x40, 0xC0, 0x60));
    gradient.addStop(1, Color(0x30, 0x60, 0xE0));
    port.fillGradient({8, 8, 24, 72}, gradient);
    port.fillRoundRect({32, 8, 72, 40}, 6, 6, Color(0x50, 0x90, 0xD0));
    port.drawRoundRect({32, 8, 72, 40}, 6, 6, {kWhite, 2});
    port.drawRect({80, 8, 112, 40}, {Color(0xE0, 0xE0, 0x40), 1});
    port.drawLine({120, 8}, {152, 40}, {kRed, 3});
    auto image = AutoPtr<IImage>::adopt(CreateImage(2, 2));
    image->setPixel(0, 0, kRed);
    image->setPixel(1, 0, kGreen);
    image->setPixel(0, 1, Color(0, 0, 255));
    image->setPixel(1, 1, Color(255, 255, 255, 128));
    // Two pixels become sixteen each way, so each source pixel spreads over 8 logical or 16 device
    // pixels, with filtering between them. The half-transparent one is mixed with the background.
    port.drawImage(image.get(), {0, 0, 2, 2}, {136, 48, 152, 64});
    port.saveState();
    // The text box lands at x 32 to 128 and y 44 to 68, clear of the image that starts at x 136.
    port.addTransform(Transform::translation(32, 44));
    Font font;
    font.size = 14;
    port.drawString({0, 0, 96, 24}, String::fromASCII("Tessaly 1.2"), font, kWhite, kAlignCenter);
    port.restoreState();
}

TEST(CairoPortTest, DrawingMatchesItsGoldenImageAtScaleTwo) {
    auto port = makePort(160, 80, 2);
    ASSERT_TRUE(port);
    drawSample(*port);
    EXPECT_EQ(port->getPixelWidth(), 320);
    EXPECT_EQ(port->getPixelHeight(), 160);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/gui/cairo_sample_x2.png"));
    // Some fixed points of the drawing.
    EXPECT_EQ(port->getPixel(1, 1), Color(0x20, 0x22, 0x28));
    // The image is stretched with filtering: its corners keep their colours.
    Color topLeft = port->getPixel(2 * 137, 2 * 49);
    // The point is one logical pixel in from the image's corner at (136, 48), doubled to device
    // pixels. The bounds are loose because filtering may mix in a little of the neighbouring
    // colours.
    EXPECT_GT(topLeft.getRed(), 200);
    EXPECT_LT(topLeft.getGreen(), 60);
    Color topRight = port->getPixel(2 * 151, 2 * 49);
    EXPECT_GT(topRight.getGreen(), 120);
    EXPECT_LT(topRight.getRed(), 60);
    // Logical (50, 24) lies well inside the rounded rectangle, away from its outline of width 2,
    // so the flat fill colour is compared exactly.
    EXPECT_EQ(port->getPixel(2 * 50, 2 * 24), Color(0x50, 0x90, 0xD0));
}

}  // namespace
}  // namespace Quorix
