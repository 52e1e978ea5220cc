// Draws the program's pictures: the shield (vardelo.png), the shop icon
// (tienda-icono.ico) and the three 64 x 64 tray images. Everything is computed from
// shapes with supersampling, so the output depends on nothing but this file and libpng.
//
//   draw_pictures <folder>          writes the five files into <folder>
//   draw_pictures --check <folder>  renders again and compares the pixels (and the icon
//                                   file's structure) with the files in <folder>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

Color hex(std::uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

Color mix(Color x, Color y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

struct Image {
    int size = 0;
    std::vector<std::uint8_t> rgba;  // row-major, 4 bytes a pixel
};

// Colour of a point given in unit coordinates (0..1 across the picture).
using Shader = std::function<Color(double u, double v)>;

std::uint8_t to_byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Averages ss x ss samples a pixel in premultiplied form, so edges blend into
// transparency without dark fringes.
Image render(int size, const Shader& shade, int ss) {
    Image img{size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss; ++j) {
                for (int i = 0; i < ss; ++i) {
                    Color c = shade((x + (i + 0.5) / ss) / size, (y + (j + 0.5) / ss) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * size + x) * 4];
            if (a <= 0) {
                std::fill(p, p + 4, 0);
                continue;
            }
            p[0] = to_byte(r / a);
            p[1] = to_byte(g / a);
            p[2] = to_byte(b / a);
            p[3] = to_byte(a / (ss * ss));
        }
    }
    return img;
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A heater shield: two ears at the top with a shallow dip between them, straight sides,
// and a lower half that narrows to a point.
struct Shield {
    double half_width, top, middle, bottom;

    bool contains(double u, double v, double inset = 0) const {
        double w = half_width - inset;
        double dx = std::fabs(u - 0.5);
        if (w <= 0 || dx > w) return false;
        double q = dx / w;
        double top_edge = top + inset + 0.04 * (1 - q * q);
        if (v < top_edge) return false;
        if (v <= middle) return true;
        double t = (v - middle) / (bottom - inset * 1.6 - middle);
        if (t >= 1) return false;
        return dx <= w * std::pow(std::cos(t * M_PI / 2), 0.75);
    }
};

// The product's monogram: a V.
bool in_monogram(double u, double v, double top, double bottom, double spread, double half_stroke) {
    return segment_distance(u, v, 0.5 - spread, top, 0.5, bottom) <= half_stroke ||
           segment_distance(u, v, 0.5 + spread, top, 0.5, bottom) <= half_stroke;
}

const Color kClear{};
const Color kWhite = hex(0xFFFFFF);
const Color kShieldBlue = hex(0x2153FC);

Image draw_app_shield() {
    const Shield s{0.36, 0.07, 0.47, 0.95};
    return render(
        512,
        [&](double u, double v) {
            if (!s.contains(u, v)) return kClear;
            if (in_monogram(u, v, 0.30, 0.68, 0.16, 0.052)) return kWhite;
            if (!s.contains(u, v, 0.03)) return hex(0x7FA0FF);
            // Lighter at the top, the main tone through the middle, deeper at the point.
            double t = std::clamp((v - 0.1) / 0.85, 0.0, 1.0);
            return t < 0.5 ? mix(hex(0x3D6BFF), kShieldBlue, t * 2) : mix(kShieldBlue, hex(0x1840D0), (t - 0.5) * 2);
        },
        4);
}

// The tray shield is flat and fills the square: at 16 to 32 pixels on screen a gradient
// only muddies it.
Color tray_shield(double u, double v) {
    const Shield s{0.40, 0.04, 0.46, 0.985};
    if (!s.contains(u, v)) return kClear;
    if (in_monogram(u, v, 0.27, 0.70, 0.18, 0.075)) return kWhite;
    return kShieldBlue;
}

// The badge: a disc of 20 pixels across centred on (51, 51) inside a white ring whose
// outer edge, 13 pixels from the centre, touches the right and bottom edges.
Image draw_tray(const Color* badge) {
    return render(
        64,
        [&](double u, double v) {
            if (badge) {
                double d = std::hypot(u * 64 - 51, v * 64 - 51);
                if (d <= 10) return *badge;
                if (d <= 13) return kWhite;
            }
            return tray_shield(u, v);
        },
        8);
}

bool in_rounded_rect(double u, double v, double x0, double y0, double x1, double y1, double radius) {
    if (u < x0 || u > x1 || v < y0 || v > y1) return false;
    double cx = std::clamp(u, x0 + radius, x1 - radius), cy = std::clamp(v, y0 + radius, y1 - radius);
    return std::hypot(u - cx, v - cy) <= radius;
}

// The shop icon: a white shopping bag carrying the monogram, on a blue rounded square.
Color shop_icon(double u, double v) {
    if (!in_rounded_rect(u, v, 0.03, 0.03, 0.97, 0.97, 0.2)) return kClear;
    if (in_rounded_rect(u, v, 0.25, 0.39, 0.75, 0.82, 0.05)) {
        if (in_monogram(u, v, 0.50, 0.72, 0.09, 0.032)) return kShieldBlue;
        return kWhite;
    }
    double ring = std::hypot(u - 0.5, v - 0.39);
    if (v < 0.39 && ring >= 0.11 && ring <= 0.155) return kWhite;
    return kShieldBlue;
}

// ---- files ----

void png_to_vector(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}

std::vector<std::uint8_t> encode_png(const Image& img) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encoding failed");
    }
    png_set_write_fn(png, &out, png_to_vector, nullptr);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, img.size, img.size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.size; ++y)
        png_write_row(png, const_cast<png_bytep>(&img.rgba[static_cast<size_t>(y) * img.size * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Decodes an 8-bit RGBA PNG; anything else gives an empty image.
Image decode_png(const std::vector<std::uint8_t>& bytes) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&pi, bytes.data(), bytes.size())) return {};
    if (pi.width != pi.height) {
        png_image_free(&pi);
        return {};
    }
    pi.format = PNG_FORMAT_RGBA;
    Image img{static_cast<int>(pi.width), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(pi))};
    if (!png_image_finish_read(&pi, nullptr, img.rgba.data(), 0, nullptr)) return {};
    return img;
}

void put16(std::vector<std::uint8_t>& o, unsigned v) {
    o.push_back(v & 255);
    o.push_back((v >> 8) & 255);
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back((v >> (8 * i)) & 255);
}

// A 32-bit DIB as icon files hold it: BITMAPINFOHEADER with the height doubled, BGRA
// rows bottom-up, then the 1-bit transparency mask (rows padded to 32 bits).
std::vector<std::uint8_t> encode_icon_bitmap(const Image& img) {
    const int n = img.size;
    const int mask_row = ((n + 31) / 32) * 4;
    std::vector<std::uint8_t> o;
    put32(o, 40);
    put32(o, n);
    put32(o, 2 * n);
    put16(o, 1);
    put16(o, 32);
    put32(o, 0);
    put32(o, static_cast<std::uint32_t>(n * n * 4 + mask_row * n));
    for (int i = 0; i < 4; ++i) put32(o, 0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) {
            const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * n + x) * 4];
            o.insert(o.end(), {p[2], p[1], p[0], p[3]});
        }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < n; ++x)
            if (img.rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        o.insert(o.end(), row.begin(), row.end());
    }
    return o;
}

constexpr std::array<int, 7> kIconSizes{16, 24, 32, 48, 64, 128, 256};

// Seven 32-bit images; the 256-pixel one is stored as PNG, as Windows expects for that size.
std::vector<std::uint8_t> encode_ico(const std::vector<Image>& images) {
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const auto& img : images) bodies.push_back(img.size >= 256 ? encode_png(img) : encode_icon_bitmap(img));
    std::vector<std::uint8_t> o;
    put16(o, 0);
    put16(o, 1);
    put16(o, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        std::uint8_t dim = images[i].size >= 256 ? 0 : static_cast<std::uint8_t>(images[i].size);
        o.insert(o.end(), {dim, dim, 0, 0});
        put16(o, 1);
        put16(o, 32);
        put32(o, static_cast<std::uint32_t>(bodies[i].size()));
        put32(o, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& b : bodies) o.insert(o.end(), b.begin(), b.end());
    return o;
}

struct Output {
    std::string name;
    std::vector<Image> images;  // one for a PNG, seven for the icon
};

std::vector<Output> draw_all() {
    const Color red = hex(0xFF4D4A), amber = hex(0xE8A53D);
    std::vector<Image> shop;
    for (int n : kIconSizes) shop.push_back(render(n, shop_icon, n <= 32 ? 8 : 4));
    return {{"vardelo.png", {draw_app_shield()}},
            {"tienda-icono.ico", shop},
            {"tray-shield.png", {draw_tray(nullptr)}},
            {"tray-red.png", {draw_tray(&red)}},
            {"tray-amber.png", {draw_tray(&amber)}}};
}

std::vector<std::uint8_t> encode(const Output& out) {
    return out.images.size() == 1 ? encode_png(out.images[0]) : encode_ico(out.images);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// PNG files are compared by their pixels (another zlib may pack the same pixels
// differently); the icon file is compared byte for byte, apart from its PNG entry,
// which is compared by pixels too.
bool same_as_file(const Output& out, const std::vector<std::uint8_t>& file) {
    if (out.images.size() == 1) {
        Image got = decode_png(file);
        return got.size == out.images[0].size && got.rgba == out.images[0].rgba;
    }
    std::vector<std::uint8_t> fresh = encode(out);
    if (file.size() < 6 + 16 * out.images.size()) return false;
    auto u32 = [](const std::vector<std::uint8_t>& b, size_t at) {
        return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    for (size_t i = 0; i < out.images.size(); ++i) {
        size_t e = 6 + 16 * i;
        std::uint32_t fs = u32(file, e + 8), fo = u32(file, e + 12), ns = u32(fresh, e + 8), no = u32(fresh, e + 12);
        if (std::memcmp(&file[e], &fresh[e], 8) != 0 || fo + static_cast<size_t>(fs) > file.size()) return false;
        std::vector<std::uint8_t> a(file.begin() + fo, file.begin() + fo + fs), b(fresh.begin() + no, fresh.begin() + no + ns);
        if (out.images[i].size >= 256) {
            Image got = decode_png(a);
            if (got.size != out.images[i].size || got.rgba != out.images[i].rgba) return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: draw_pictures [--check] <folder>\n");
        return 2;
    }
    std::string folder = argv[argc - 1];
    int differing = 0;
    for (const Output& out : draw_all()) {
        std::string path = folder + "/" + out.name;
        if (check) {
            if (!same_as_file(out, read_file(path))) {
                std::fprintf(stderr, "%s differs from what tools/draw_pictures.cpp draws\n", path.c_str());
                ++differing;
            }
            continue;
        }
        std::vector<std::uint8_t> bytes = encode(out);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
    }
    if (check) std::printf("%d passed, %d failed\n", 5 - differing, differing);
    return differing ? 1 : 0;
}
