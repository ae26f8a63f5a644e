#pragma once
// IESNA LM-63 photometric files as light profiles: a 2D R16F image of
// 256 x 256 pixels in which column x and row y stand for the angles
// 180 x / 255 and 180 y / 255 degrees, each pixel the interpolated candela
// value over the file's largest, clamped to 0..1. Read only.
#include <cstdint>
#include <memory>

class Image;

namespace Orvanel {
class File;
class String;
}  // namespace Orvanel

class ImageLoaderIES {
public:
    // The parsed distribution; candela holds num_vertical values for each
    // horizontal angle in turn, already multiplied.
    struct Info {
        std::unique_ptr<float[]> horizontal_angles;
        std::unique_ptr<float[]> vertical_angles;
        std::unique_ptr<float[]> candela;
        float max_candela = 0.0f;
        int32_t num_horizontal = 0;
        int32_t num_vertical = 0;
        int32_t photometric_type = 0;
        int32_t version = 0;
    };

    static int info(Image &image, const char *name);
    static int load(Image &image, const char *name);

    // Parses the open file; 1, or 0 after printing why.
    static int get_info(Orvanel::File &file, Info &info);
    // The next token of the text and the characters consumed: blanks, the
    // token up to a blank or a comma, blanks, one comma, blanks.
    static int nextToken(const char *text, Orvanel::String &token);
    // The fractional index of an angle in an ascending table of count >= 1.
    static float findAngle(float angle, const float *angles, int count);
    // The candela value towards the image's column angle a0 and row angle a1.
    static float getIntensity(float a0, float a1, const Info &info);
    // Bilinear interpolation at fractional table indices.
    static float interpolate(float horizontal_index, float vertical_index, const Info &info);
    // Writes every pixel of level 0; always 1.
    static int fillImage(Image &image, const Info &info);
};
