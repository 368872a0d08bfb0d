// Holds an image that a test drew through the cairo port against its golden PNG in
// tests/data: both the same size, no channel of a pixel further off than the tolerance, and at
// most a number of channel values off at all (text rasterisation may move by a little between
// library versions; shapes do not). TESSALY_UPDATE_GOLDEN=1 in the environment writes the
// golden image anew first. The test links cairo.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quorix/gui/cairoport.h"
#include "temporary_folder.h"

namespace Quorix::Test {

struct GoldenTolerance {
    int worst = 24;        // of one channel
    int differing = 400;   // channel values that differ at all
};

inline ::testing::AssertionResult matchesGolden(IImagePort& port, const std::string& golden,
                                                GoldenTolerance tolerance = {}) {
    MutableCString reason;
    if (const char* update = std::getenv("TESSALY_UPDATE_GOLDEN"); update && *update)
        if (!port.writePNG(golden.c_str(), reason))
            return ::testing::AssertionFailure() << "cannot write " << golden << ": " << reason.text();
    if (!std::filesystem::exists(golden))
        return ::testing::AssertionFailure() << "golden image missing: " << golden;
    TemporaryFolder folder("golden-image");
    if (folder.path.empty())
        return ::testing::AssertionFailure() << "no temporary folder";
    const std::string written = folder.path + "/drawn.png";
    if (!port.writePNG(written.c_str(), reason))
        return ::testing::AssertionFailure() << "cannot write " << written << ": " << reason.text();

    cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
    cairo_surface_t* actual = cairo_image_surface_create_from_png(written.c_str());
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS || cairo_surface_status(actual) != CAIRO_STATUS_SUCCESS) {
        result = ::testing::AssertionFailure() << "cannot read " << golden << " or the drawn image";
    } else {
        const int width = cairo_image_surface_get_width(expected);
        const int height = cairo_image_surface_get_height(expected);
        if (width != cairo_image_surface_get_width(actual) || height != cairo_image_surface_get_height(actual)) {
            result = ::testing::AssertionFailure()
                     << golden << " is " << width << "x" << height << ", the drawing "
                     << cairo_image_surface_get_width(actual) << "x" << cairo_image_surface_get_height(actual);
        } else {
            const unsigned char* a = cairo_image_surface_get_data(expected);
            const unsigned char* b = cairo_image_surface_get_data(actual);
            const int strideA = cairo_image_surface_get_stride(expected);
            const int strideB = cairo_image_surface_get_stride(actual);
            int worst = 0;
            int differing = 0;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width * 4; x++) {
                    const int d = std::abs(int(a[y * strideA + x]) - int(b[y * strideB + x]));
                    worst = std::max(worst, d);
                    differing += d > 0 ? 1 : 0;
                }
            if (worst > tolerance.worst || differing > tolerance.differing)
                result = ::testing::AssertionFailure() << "the drawing differs from " << golden << ": "
                                                       << differing << " channel values, by up to " << worst;
        }
    }
    cairo_surface_destroy(expected);
    cairo_surface_destroy(actual);
    return result;
}

}  // namespace Quorix::Test
