/*
 * Turns SVG markup into a list of painted shapes and draws them, anti-aliased, into 32-bit pixels.
 * SvgParser::Run walks the tags with a stack of inherited styles, and Element turns a drawable tag
 * into path segments in the picture's units. Rasterise later takes the shapes in order: Flatten
 * maps a path to pixel polylines, Coverage measures how much of a pixel they cover, and Composite
 * blends the paint through that. One Coverage buffer serves fills and strokes alike, so a paint
 * goes through Reset, then rings added, then Fill, then Composite. Pixels stay premultiplied until
 * the last loop of Rasterise makes them straight alpha.
 */
#include "platform/raster/svg_raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace plat::raster {
namespace {

using Point = SvgImage::Point;
using Segment = SvgImage::Segment;
using Shape = SvgImage::Shape;
using Paint = SvgImage::Paint;

constexpr float kPi = 3.14159265358979f;
// How far a flattened curve may stray from the true one, in pixels.
constexpr float kTolerance = 0.1f;
// Rows are sampled this many times each; across a row coverage is exact.
constexpr int kSubRows = 16;

// How many pieces a curve is cut into: want, rounded up and kept within [lo, hi]. A
// non-number (from coordinates that overflowed) gets the fewest.
int Pieces(float want, int lo, int hi) {
    // Written as a negated comparison because a NaN compares false with everything and so lands
    // here.
    if (!(want > lo)) return lo;
    // The cast is reached only for values below hi, so an infinite want gives hi instead of an
    // undefined conversion. With bounds 1 and 8, a want of 2.3 gives 3.
    return want < hi ? static_cast<int>(std::ceil(want)) : hi;
}

// A comma counts as a space, so "10,20" and "10 20" read the same. Trim below differs: it leaves
// commas in place.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Reads a number at *s (SVG's grammar: sign, digits, fraction, exponent); false when
// there is none.
bool Number(std::string_view& s, float* out) {
    // Works on the front of s and moves it past what was read, so repeated calls walk through a
    // list of numbers.
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // One digit on either side of the point is enough: ".5" and "5." are numbers, "-" and "." are
    // not. A second point ends the number, so "1.5.5" reads as 1.5 and then .5.
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    // Returns before s is changed, so the caller still sees the text that was not a number.
    if (!digits) return false;
    // The exponent is taken only when a digit follows it; "2em" gives 2 and leaves "em" for the
    // caller to judge.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        if (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e]))) {
            i = e;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
    }
    *out = std::strtof(std::string(s.substr(start, i - start)).c_str(), nullptr);
    s.remove_prefix(i);
    // A value too large for float, such as 1e99, fails here, after its text has already been
    // consumed.
    return std::isfinite(*out);
}

// An arc flag: a lone 0 or 1, which may run into the next number ("a1 1 0 00.5.5").
bool Flag(std::string_view& s, bool* out) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    // On failure s keeps its leading spaces and the offending character.
    if (i >= s.size() || (s[i] != '0' && s[i] != '1')) return false;
    *out = s[i] == '1';
    // Exactly one digit is taken. Number would swallow "00.5" whole, where two flags and the start
    // of a coordinate are meant.
    s.remove_prefix(i + 1);
    return true;
}

// A length in pixels ("12", "12px"); other units and percentages are not lengths here.
std::optional<float> Length(std::string_view v) {
    // v is a copy of the caller's view, so reading from it does not move the caller on.
    float f = 0;
    if (!Number(v, &f)) return std::nullopt;
    while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
    if (v.empty() || v == "px") return f;
    return std::nullopt;
}

// The value of one hex digit in either case, or -1, which ParsePaint turns into a rejected colour.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view Trim(std::string_view v) {
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    return v;
}

// A paint: none, a colour, or nullopt when it is neither (the paint then stays inherited).
std::optional<Paint> ParsePaint(std::string_view v) {
    // Only the colour and the on switch matter here; Element later sets the alpha from the
    // opacities.
    v = Trim(v);
    Paint p;
    if (v == "none" || v == "transparent") return p;
    // Set before the colour is known. The nullopt returns below drop p, so a colour that fails to
    // parse cannot switch a paint on.
    p.on = true;
    if (!v.empty() && v[0] == '#') {
        int d[6] = {0, 0, 0, 0, 0, 0};
        size_t n = v.size() - 1;
        if (n != 3 && n != 6) return std::nullopt;
        for (size_t i = 0; i < n; ++i)
            if ((d[i] = Hex(v[1 + i])) < 0) return std::nullopt;
        // A short form repeats its digit: in "#f80" the 8 becomes 8 * 17 = 136, the same as 0x88
        // in "#ff8800". The long form joins two digits, 8 * 16 + 8 = 136.
        auto channel = [&](int i) { return n == 3 ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1]; };
        p.r = channel(0) / 255.0f, p.g = channel(1) / 255.0f, p.b = channel(2) / 255.0f;
        return p;
    }
    // back() is evaluated only once the prefix has matched, so v cannot be empty there.
    if (v.substr(0, 4) == "rgb(" && v.back() == ')') {
        // Cuts four characters in front and the bracket behind: "rgb(1,2,3)" has ten, so five are
        // kept, "1,2,3". Number then skips the commas.
        std::string_view in = v.substr(4, v.size() - 5);
        float c[3];
        for (float& x : c) {
            if (!Number(in, &x)) return std::nullopt;
            in = Trim(in);
            // A percentage is brought to the 0 to 255 scale first, so both forms share the
            // division below: 50% becomes 127.5 and then 0.5. Values out of range, such as 300,
            // are clamped.
            if (!in.empty() && in.front() == '%') {
                x = x * 255 / 100;
                in.remove_prefix(1);
            }
            x = std::clamp(x / 255.0f, 0.0f, 1.0f);
        }
        p.r = c[0], p.g = c[1], p.b = c[2];
        return p;
    }
    struct Named {
        const char* name;
        uint32_t rgb;
    };
    static const Named kNames[] = {{"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},    {"lime", 0x00ff00},
                                   {"green", 0x008000}, {"blue", 0x0000ff},   {"yellow", 0xffff00}, {"gray", 0x808080},
                                   {"grey", 0x808080},  {"orange", 0xffa500}, {"purple", 0x800080}};
    // The comparison is exact, and a name outside the table ends in nullopt, which leaves the
    // inherited paint in force.
    for (const Named& n : kNames)
        if (v == n.name) {
            p.r = (n.rgb >> 16 & 255) / 255.0f, p.g = (n.rgb >> 8 & 255) / 255.0f, p.b = (n.rgb & 255) / 255.0f;
            return p;
        }
    return std::nullopt;
}

// What a shape inherits from its groups, and the opacity they multiply in.
struct Style {
    // These are SVG's initial values, used for the root element: a shape that names no paint is
    // filled black and has no stroke.
    Paint fill{true, 0, 0, 0, 1};
    Paint stroke;
    float fillOpacity = 1, strokeOpacity = 1, opacity = 1;
    float strokeWidth = 1, miterLimit = 4;
    bool evenOdd = false;
    SvgImage::Join join = SvgImage::Join::Miter;
    SvgImage::Cap cap = SvgImage::Cap::Butt;
};

// Both views point into the markup being parsed, so an Attr must not outlive that text.
struct Attr {
    std::string_view name, value;
};

// Sets one property on st, whether it came as an attribute or from a style declaration. Names it
// does not know are ignored, and a paint or number that cannot be read leaves the inherited value
// standing.
void Apply(Style& st, std::string_view name, std::string_view value) {
    value = Trim(value);
    float f = 0;
    // Number moves the view it reads from, so it is given this copy.
    std::string_view num = value;
    if (name == "fill") {
        if (auto p = ParsePaint(value)) st.fill = *p;
    } else if (name == "stroke") {
        if (auto p = ParsePaint(value)) st.stroke = *p;
    } else if (name == "fill-opacity") {
        if (Number(num, &f)) st.fillOpacity = std::clamp(f, 0.0f, 1.0f);
    } else if (name == "stroke-opacity") {
        if (Number(num, &f)) st.strokeOpacity = std::clamp(f, 0.0f, 1.0f);
    } else if (name == "opacity") {
        // Multiplied where the others are assigned, because st starts with the parent's product: a
        // shape at 0.5 inside a group at 0.5 is drawn at 0.25.
        if (Number(num, &f)) st.opacity *= std::clamp(f, 0.0f, 1.0f);
    } else if (name == "stroke-width") {
        // Zero is accepted and makes Element switch the stroke off; a negative width is ignored.
        if (auto l = Length(value); l && *l >= 0) st.strokeWidth = *l;
    } else if (name == "stroke-miterlimit") {
        // The limit is a ratio of miter length to stroke width, which cannot be below 1, so
        // smaller values are ignored.
        if (Number(num, &f) && f >= 1) st.miterLimit = f;
    } else if (name == "fill-rule") {
        st.evenOdd = value == "evenodd";
    } else if (name == "stroke-linejoin") {
        st.join = value == "round"   ? SvgImage::Join::Round
                  : value == "bevel" ? SvgImage::Join::Bevel
                                     : SvgImage::Join::Miter;
    } else if (name == "stroke-linecap") {
        st.cap = value == "round"    ? SvgImage::Cap::Round
                 : value == "square" ? SvgImage::Cap::Square
                                     : SvgImage::Cap::Butt;
    }
}

// An element's style: its parent's, then its attributes, then its style="" declarations.
Style StyleOf(const Style& parent, const std::vector<Attr>& attrs) {
    Style st = parent;
    st.opacity = parent.opacity;
    for (const Attr& a : attrs)
        if (a.name != "style") Apply(st, a.name, a.value);
    // A second pass, so that a fill or stroke named in style="" replaces the one given as an
    // attribute, wherever the two stand in the tag.
    for (const Attr& a : attrs) {
        if (a.name != "style") continue;
        std::string_view rest = a.value;
        while (!rest.empty()) {
            // In "fill:red;stroke:blue" the semicolon is at 8, so decl is "fill:red" and rest
            // "stroke:blue". When no semicolon is left, substr with npos takes the remainder and
            // rest becomes empty, which ends the loop.
            size_t semi = rest.find(';');
            std::string_view decl = rest.substr(0, semi);
            rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
            size_t colon = decl.find(':');
            // A piece without a colon, such as the blank after a final semicolon, is skipped. The
            // name is trimmed here, while Apply trims the value itself.
            if (colon != std::string_view::npos) Apply(st, Trim(decl.substr(0, colon)), decl.substr(colon + 1));
        }
    }
    return st;
}

// An attribute that is missing and one that is not a pixel length, such as "50%", both give the
// fallback.
float AttrNumber(const std::vector<Attr>& attrs, std::string_view name, float fallback = 0) {
    for (const Attr& a : attrs)
        if (a.name == name)
            if (auto l = Length(a.value)) return *l;
    return fallback;
}

// The pointer leads into attrs and holds as long as that vector is unchanged. Null means the
// attribute is absent, which Element needs to tell apart from a present zero when it pairs rx with
// ry.
const std::string_view* AttrValue(const std::vector<Attr>& attrs, std::string_view name) {
    for (const Attr& a : attrs)
        if (a.name == name) return &a.value;
    return nullptr;
}

// Builds a path in the picture's units.
class PathBuilder {
public:
    // Remembers the subpath's start, to which Close returns the pen.
    void MoveTo(Point p) {
        segs_.push_back({Segment::Kind::Move, {p}});
        start_ = cur_ = p;
    }
    void LineTo(Point p) {
        segs_.push_back({Segment::Kind::Line, {p}});
        cur_ = p;
    }
    void CubicTo(Point c1, Point c2, Point p) {
        segs_.push_back({Segment::Kind::Cubic, {c1, c2, p}});
        cur_ = p;
    }
    // The same curve written as a cubic: its controls lie two thirds of the way from either end to
    // the quadratic's control. From 0 to 6 with control 3, they are at 2 and 4.
    void QuadTo(Point c, Point p) {
        CubicTo({cur_.x + 2.0f / 3 * (c.x - cur_.x), cur_.y + 2.0f / 3 * (c.y - cur_.y)},
                {p.x + 2.0f / 3 * (c.x - p.x), p.y + 2.0f / 3 * (c.y - p.y)}, p);
    }
    void Close() {
        segs_.push_back({Segment::Kind::Close, {}});
        cur_ = start_;
    }
    // SVG's endpoint arc, as cubics of at most a quarter turn each.
    void ArcTo(float rx, float ry, float angleDeg, bool large, bool sweep, Point p) {
        Point p0 = cur_;
        rx = std::fabs(rx), ry = std::fabs(ry);
        // With equal ends the ellipse's position is undefined, and SVG draws nothing. A full
        // ellipse therefore has to be built from several arcs, as Ellipse does.
        if ((p0.x == p.x && p0.y == p.y)) return;
        if (rx == 0 || ry == 0) {
            LineTo(p);
            return;
        }
        float phi = angleDeg * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
        float dx = (p0.x - p.x) / 2, dy = (p0.y - p.y) / 2;
        // Half the chord, turned into the ellipse's own axes, so that the centre can be found as
        // if the ellipse were not rotated.
        float x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
        float lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        // Radii too small to span the chord grow together until they just do. With half a chord of
        // 10 and radii of 5, lambda is 100 / 25 = 4, so both are doubled to 10.
        if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
        float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After the radii have grown, num should be exactly zero, and rounding can push it just
        // below; max keeps the square root real.
        float k = den > 0 ? std::sqrt(std::max(0.0f, num / den)) : 0;
        // Two ellipses of this size pass through both ends. The sign of k picks the centre on the
        // side that the two flags ask for.
        if (large == sweep) k = -k;
        float cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
        // Turns the centre back out of the ellipse's axes and moves it from the chord's midpoint
        // to its true place.
        float cx = cs * cxp - sn * cyp + (p0.x + p.x) / 2, cy = sn * cxp + cs * cyp + (p0.y + p.y) / 2;
        // The signed angle from u to v, between minus and plus half a turn; dt is then corrected
        // to run in the direction sweep asks for.
        auto angle = [](float ux, float uy, float vx, float vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        float t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
        float dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
        // Positive angles run clockwise on screen because y points down. If dt is 90 degrees and
        // sweep is off, the arc goes the other way round, through -270.
        if (!sweep && dt > 0) dt -= 2 * kPi;
        if (sweep && dt < 0) dt += 2 * kPi;
        // Radii or ends so large that their squares overflow leave no arc to draw.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(dt) || !std::isfinite(rx * ry)) {
            LineTo(p);
            return;
        }
        // The small subtraction stops rounding from cutting an exact quarter turn in two. Since dt
        // stays within a full turn, four pieces normally do.
        int n = Pieces(std::fabs(dt) / (kPi / 2) - 1e-4f, 1, 8);
        // The control distance that makes a cubic follow an arc, about 0.5523 for a quarter turn.
        // It carries the sign of step, so the controls also point the right way on an arc that
        // runs backwards.
        float step = dt / n, kappa = 4.0f / 3 * std::tan(step / 4);
        // The point of the ellipse at angle t and its derivative there, both in the picture's
        // axes. The derivative, scaled by kappa, places the controls.
        auto at = [&](float t, float* x, float* y, float* tx, float* ty) {
            float ct = std::cos(t), st = std::sin(t);
            *x = cx + rx * ct * cs - ry * st * sn;
            *y = cy + rx * ct * sn + ry * st * cs;
            *tx = -rx * st * cs - ry * ct * sn;
            *ty = -rx * st * sn + ry * ct * cs;
        };
        float ax, ay, atx, aty;
        at(t1, &ax, &ay, &atx, &aty);
        for (int i = 1; i <= n; ++i) {
            float bx, by, btx, bty;
            at(t1 + step * i, &bx, &by, &btx, &bty);
            // The last piece ends on p itself, not on its computed twin, so rounding cannot open a
            // gap before the next segment.
            Point end = i == n ? p : Point{bx, by};
            CubicTo({ax + kappa * atx, ay + kappa * aty}, {bx - kappa * btx, by - kappa * bty}, end);
            ax = bx, ay = by, atx = btx, aty = bty;
        }
    }
    Point Current() const { return cur_; }
    // Moves the segments out, so a builder is finished once this has been called.
    std::vector<Segment> Take() { return std::move(segs_); }

private:
    std::vector<Segment> segs_;
    Point start_, cur_;
};

// Path data, as far as it is well formed: a path stops at its first error, as browsers do.
std::vector<Segment> ParsePathData(std::string_view d) {
    PathBuilder b;
    // The command in force. It stays set while numbers follow, so "L 1 1 2 2" draws two lines;
    // zero means that a letter must come next.
    char cmd = 0;
    // Kept in absolute coordinates, even for relative commands, so that S and T can reflect it
    // directly.
    Point lastControl{};
    char lastCmd = 0;
    bool started = false;
    while (true) {
        while (!d.empty() && IsSpace(d.front())) d.remove_prefix(1);
        if (d.empty()) break;
        if (std::isalpha(static_cast<unsigned char>(d.front()))) {
            cmd = d.front();
            d.remove_prefix(1);
        } else if (!cmd) {
            break;
        }
        bool rel = std::islower(static_cast<unsigned char>(cmd));
        Point cur = b.Current();
        // cur is fixed at the start of the command, so the controls and the end of a relative
        // curve are offsets from the same point, not from one another.
        auto pt = [&](float x, float y) { return rel ? Point{cur.x + x, cur.y + y} : Point{x, y}; };
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
        // Drawing needs a current point, so a path that opens with a line or curve yields nothing.
        if (up != 'M' && up != 'Z' && !started) break;
        float v[7];
        // When a number is missing the caller returns at once, so a half-read command adds no
        // segment while those before it are kept.
        auto read = [&](int n) {
            for (int i = 0; i < n; ++i)
                if (!Number(d, &v[i])) return false;
            return true;
        };
        switch (up) {
            case 'M':
                if (!read(2)) return b.Take();
                b.MoveTo(pt(v[0], v[1]));
                started = true;
                // With "m 1 1 2 2" the second pair is read as a relative line from (1, 1) and ends
                // at (3, 3).
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            case 'L':
                if (!read(2)) return b.Take();
                b.LineTo(pt(v[0], v[1]));
                break;
            case 'H':
                if (!read(1)) return b.Take();
                b.LineTo({rel ? cur.x + v[0] : v[0], cur.y});
                break;
            case 'V':
                if (!read(1)) return b.Take();
                b.LineTo({cur.x, rel ? cur.y + v[0] : v[0]});
                break;
            case 'C':
                if (!read(6)) return b.Take();
                lastControl = pt(v[2], v[3]);
                b.CubicTo(pt(v[0], v[1]), lastControl, pt(v[4], v[5]));
                break;
            case 'S': {
                if (!read(4)) return b.Take();
                // The first control mirrors the previous one about the pen, which keeps the join
                // smooth: with the pen at x = 10 and the last control at 8, it is 12. After a
                // command of another family it sits on the pen.
                Point c1 = (lastCmd == 'C' || lastCmd == 'S')
                               ? Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                               : cur;
                lastControl = pt(v[0], v[1]);
                b.CubicTo(c1, lastControl, pt(v[2], v[3]));
                break;
            }
            case 'Q':
                if (!read(4)) return b.Take();
                lastControl = pt(v[0], v[1]);
                b.QuadTo(lastControl, pt(v[2], v[3]));
                break;
            case 'T': {
                if (!read(2)) return b.Take();
                // The mirrored control is stored in turn, so a chain of T commands keeps
                // reflecting from the one before.
                lastControl = (lastCmd == 'Q' || lastCmd == 'T')
                                  ? Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                                  : cur;
                b.QuadTo(lastControl, pt(v[0], v[1]));
                break;
            }
            case 'A': {
                bool large = false, sweep = false;
                // The two flags go through Flag because they may be written without a separator.
                // The order of these reads is the order of the arguments.
                if (!Number(d, &v[0]) || !Number(d, &v[1]) || !Number(d, &v[2]) || !Flag(d, &large) ||
                    !Flag(d, &sweep) || !Number(d, &v[3]) || !Number(d, &v[4]))
                    return b.Take();
                b.ArcTo(v[0], v[1], v[2], large, sweep, pt(v[3], v[4]));
                break;
            }
            case 'Z':
                b.Close();
                cmd = 0;  // a number after Z is an error
                break;
            default: return b.Take();
        }
        // Holds the upper-case letter as it was read, so relative and absolute forms count as the
        // same family for S and T.
        lastCmd = up;
    }
    return b.Take();
}

std::vector<Segment> RoundedRect(float x, float y, float w, float h, float rx, float ry) {
    PathBuilder b;
    if (rx <= 0 && ry <= 0) {
        b.MoveTo({x, y});
        b.LineTo({x + w, y});
        b.LineTo({x + w, y + h});
        b.LineTo({x, y + h});
        b.Close();
        return b.Take();
    }
    // Radii stop at half a side, so opposite corners meet at most: with w = 10 and rx = 8, rx
    // becomes 5 and the top edge shrinks to a point.
    rx = std::min(rx, w / 2), ry = std::min(ry, h / 2);
    // Starts just after the top left corner and goes clockwise. Every arc begins where the line
    // before it left the pen, so the order of the calls matters.
    b.MoveTo({x + rx, y});
    b.LineTo({x + w - rx, y});
    b.ArcTo(rx, ry, 0, false, true, {x + w, y + ry});
    b.LineTo({x + w, y + h - ry});
    b.ArcTo(rx, ry, 0, false, true, {x + w - rx, y + h});
    b.LineTo({x + rx, y + h});
    b.ArcTo(rx, ry, 0, false, true, {x, y + h - ry});
    b.LineTo({x, y + ry});
    b.ArcTo(rx, ry, 0, false, true, {x + rx, y});
    b.Close();
    return b.Take();
}

// Four quarter turns, because ArcTo draws nothing when its start and end are the same point.
std::vector<Segment> Ellipse(float cx, float cy, float rx, float ry) {
    PathBuilder b;
    b.MoveTo({cx + rx, cy});
    b.ArcTo(rx, ry, 0, false, true, {cx, cy + ry});
    b.ArcTo(rx, ry, 0, false, true, {cx - rx, cy});
    b.ArcTo(rx, ry, 0, false, true, {cx, cy - ry});
    b.ArcTo(rx, ry, 0, false, true, {cx + rx, cy});
    b.Close();
    return b.Take();
}

std::vector<Segment> Poly(std::string_view points, bool closed) {
    PathBuilder b;
    float x = 0, y = 0;
    bool first = true;
    // Stops at the first pair that is not complete, so a stray last x is dropped and the points
    // before it are kept.
    while (Number(points, &x) && Number(points, &y)) {
        if (first)
            b.MoveTo({x, y});
        else
            b.LineTo({x, y});
        first = false;
    }
    // With no points there is no segment at all, and Element then sees an empty path and skips the
    // shape.
    if (closed && !first) b.Close();
    return b.Take();
}

}  // namespace

// Reads the markup: elements and attributes, skipping declarations, comments and text.
class SvgParser {
public:
    // Goes through the text once, handling a tag as soon as it is found, so shapes join the
    // picture in document order, which is also the painting order. On failure the half-built
    // picture is dropped and null returned.
    static std::unique_ptr<SvgImage> Run(std::string_view text, std::string* error) {
        auto fail = [&](const std::string& why) {
            if (error) *error = why;
            return nullptr;
        };
        std::unique_ptr<SvgImage> img(new SvgImage());
        // Grows and shrinks together with open, so its last entry is the style of the innermost
        // open element.
        std::vector<Style> styles;
        std::vector<std::string> open;
        bool sawRoot = false, rootClosed = false;
        size_t i = 0;
        while (true) {
            size_t lt = text.find('<', i);
            if (lt == std::string_view::npos) break;
            // Tested before the general "<!" below, because a comment may hold a '>' that does not
            // end it.
            if (text.compare(lt, 4, "<!--") == 0) {
                size_t end = text.find("-->", lt + 4);
                if (end == std::string_view::npos) return fail("an unclosed comment");
                i = end + 3;
                continue;
            }
            if (text.compare(lt, 2, "<?") == 0 || text.compare(lt, 2, "<!") == 0) {
                size_t end = text.find('>', lt);
                if (end == std::string_view::npos) return fail("an unclosed declaration");
                i = end + 1;
                continue;
            }
            // Finds the '>' that closes the tag. One inside quotes belongs to an attribute value
            // and is passed over.
            size_t gt = lt + 1;
            char quote = 0;
            for (; gt < text.size(); ++gt) {
                char c = text[gt];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (gt >= text.size()) return fail("an unclosed tag");
            std::string_view tag = text.substr(lt + 1, gt - lt - 1);
            i = gt + 1;
            if (!tag.empty() && tag.front() == '/') {
                std::string name(Trim(tag.substr(1)));
                // A closing tag must match the innermost open element, so tags that cross, like
                // <g><a></g>, are rejected.
                if (open.empty() || open.back() != name) return fail("</" + name + "> closes nothing open");
                open.pop_back();
                // From here on a further element is an error, though comments and declarations may
                // still follow.
                if (name == "svg" && open.empty()) rootClosed = true;
                if (!styles.empty()) styles.pop_back();
                continue;
            }
            // The slash is removed so that it cannot end up in the name of <g/> or among the
            // attributes.
            bool selfClosing = !tag.empty() && tag.back() == '/';
            if (selfClosing) tag.remove_suffix(1);
            size_t nameEnd = 0;
            while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
            std::string name(tag.substr(0, nameEnd));
            std::vector<Attr> attrs;
            if (!ParseAttrs(tag.substr(nameEnd), &attrs)) return fail("a malformed attribute in <" + name + ">");
            if (!sawRoot) {
                if (name != "svg") return fail("the root element is <" + name + ">, not <svg>");
                sawRoot = true;
                rootClosed = selfClosing;
                if (!Root(*img, attrs)) return fail("the picture has no size");
            } else if (rootClosed) {
                return fail("an element after </svg>");
            }
            // A copy, since the push_back below may move the stack's storage.
            const Style parent = styles.empty() ? Style{} : styles.back();
            Style st = StyleOf(parent, attrs);
            // Also called for the root and for groups, which add no shape; what they pass on is
            // the style pushed below.
            Element(*img, name, attrs, st);
            // A self-closing element has no children, and no closing tag would ever pop what was
            // pushed for it.
            if (!selfClosing) {
                open.push_back(name);
                styles.push_back(st);
            }
        }
        if (!sawRoot) return fail("no <svg> element");
        if (!open.empty()) return fail("<" + open.back() + "> is never closed");
        return img;
    }

private:
    // Appends name and value pairs that point into s. False means a name without '=', a value
    // without quotes or an empty name, and Run then gives up on the whole picture.
    static bool ParseAttrs(std::string_view s, std::vector<Attr>* out) {
        while (true) {
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
            if (s.empty()) return true;
            size_t eq = s.find('=');
            if (eq == std::string_view::npos) return false;
            std::string_view name = Trim(s.substr(0, eq));
            s.remove_prefix(eq + 1);
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
            if (s.empty() || (s.front() != '"' && s.front() != '\'')) return false;
            char q = s.front();
            // Looks for the same kind of quote that opened the value, so the other kind may appear
            // inside it.
            size_t end = s.find(q, 1);
            if (end == std::string_view::npos || name.empty()) return false;
            out->push_back({name, s.substr(1, end - 1)});
            s.remove_prefix(end + 1);
        }
    }

    // Sets the picture's size and the mapping from viewBox units to that size. False means that no
    // usable size came out.
    static bool Root(SvgImage& img, const std::vector<Attr>& attrs) {
        float vb[4] = {0, 0, 0, 0};
        bool hasViewBox = false;
        if (const std::string_view* v = AttrValue(attrs, "viewBox")) {
            std::string_view s = *v;
            // Counts as given only with four numbers and a positive width and height, so the
            // divisions below cannot be by zero.
            hasViewBox = Number(s, &vb[0]) && Number(s, &vb[1]) && Number(s, &vb[2]) && Number(s, &vb[3]) &&
                         vb[2] > 0 && vb[3] > 0;
        }
        float w = AttrNumber(attrs, "width"), h = AttrNumber(attrs, "height");
        if (hasViewBox) {
            if (w <= 0 && h <= 0) w = vb[2], h = vb[3];
            // A missing side follows the viewBox's proportions: for a box of 200 by 100 and a
            // width of 50 alone, the next line gives a height of 25.
            if (w <= 0) w = h * vb[2] / vb[3];
            if (h <= 0) h = w * vb[3] / vb[2];
            // xMidYMid meet: the whole box, centred.
            img.viewScale_ = std::min(w / vb[2], h / vb[3]);
            // Centres the scaled box and takes off its origin. With viewBox "10 0 100 100" shown
            // at 200 by 100, the scale is 1 and the offset 50 - 10 = 40, so x = 10 lands at 50.
            img.viewX_ = (w - vb[2] * img.viewScale_) / 2 - vb[0] * img.viewScale_;
            img.viewY_ = (h - vb[3] * img.viewScale_) / 2 - vb[1] * img.viewScale_;
        }
        img.width_ = w;
        img.height_ = h;
        // The positive tests matter to FitSize, which divides by both sides. A NaN fails them too.
        return w > 0 && h > 0 && w < 1e5f && h < 1e5f;
    }

    static void Element(SvgImage& img, const std::string& name, const std::vector<Attr>& attrs, const Style& st) {
        std::vector<Segment> path;
        auto num = [&](const char* n) { return AttrNumber(attrs, n); };
        if (name == "path") {
            if (const std::string_view* d = AttrValue(attrs, "d")) path = ParsePathData(*d);
        } else if (name == "rect") {
            float w = num("width"), h = num("height");
            // A rectangle without area is not drawn, not even its stroke.
            if (w <= 0 || h <= 0) return;
            const std::string_view *rxs = AttrValue(attrs, "rx"), *rys = AttrValue(attrs, "ry");
            float rx = num("rx"), ry = num("ry");
            // A lone radius serves both axes. The test is for presence, not value, so an explicit
            // zero is not replaced.
            if (rxs && !rys) ry = rx;
            if (rys && !rxs) rx = ry;
            path = RoundedRect(num("x"), num("y"), w, h, rx, ry);
        } else if (name == "circle") {
            float r = num("r");
            if (r <= 0) return;
            path = Ellipse(num("cx"), num("cy"), r, r);
        } else if (name == "ellipse") {
            float rx = num("rx"), ry = num("ry");
            if (rx <= 0 || ry <= 0) return;
            path = Ellipse(num("cx"), num("cy"), rx, ry);
        } else if (name == "line") {
            PathBuilder b;
            b.MoveTo({num("x1"), num("y1")});
            b.LineTo({num("x2"), num("y2")});
            path = b.Take();
        } else if (name == "polyline" || name == "polygon") {
            if (const std::string_view* p = AttrValue(attrs, "points")) path = Poly(*p, name == "polygon");
        } else {
            // Groups, the root and elements that are not drawn here end up in this branch.
            return;
        }
        if (path.empty()) return;
        Shape s;
        s.path = std::move(path);
        s.fill = st.fill;
        // The paint's own opacity and the product inherited through the groups come together in
        // one alpha, the value Composite uses.
        s.fill.a = st.fillOpacity * st.opacity;
        s.stroke = st.stroke;
        s.stroke.a = st.strokeOpacity * st.opacity;
        // A line encloses nothing, so its fill is turned off; a polyline keeps the fill it has.
        if (name == "line" || name == "polyline") s.fill.on = s.fill.on && name == "polyline";
        s.evenOdd = st.evenOdd;
        s.strokeWidth = st.strokeWidth;
        s.miterLimit = st.miterLimit;
        s.join = st.join;
        s.cap = st.cap;
        if (s.strokeWidth <= 0) s.stroke.on = false;
        // Shapes that would paint nothing are dropped here, so Rasterise need not flatten them.
        if (s.fill.on || s.stroke.on) img.shapes_.push_back(std::move(s));
    }
};

// Null when the markup is rejected, with the reason in error if the caller passed one.
std::unique_ptr<SvgImage> SvgImage::Parse(std::string_view text, std::string* error) {
    return SvgParser::Run(text, error);
}

// The largest size with the picture's proportions that fits in w by h, and the scale to hand to
// Rasterise. The outputs are written only on success.
bool SvgImage::FitSize(int w, int h, int* outW, int* outH, float* scale) const {
    if (w <= 0 || h <= 0) return false;
    float s = std::min(w / width_, h / height_);
    // The side that fits is exact; the other rounds up, never past the box asked for.
    int fw = std::min(w, static_cast<int>(std::ceil(width_ * s - 1e-3f)));
    // A picture of 100 by 50 in a box of 64 by 64 has scale 0.64 and comes out 64 by 32. The small
    // subtraction keeps a product such as 32.0001 from rounding up to 33.
    int fh = std::min(h, static_cast<int>(std::ceil(height_ * s - 1e-3f)));
    // A picture so thin that its short side comes to less than a thousandth of a pixel ends here.
    if (fw <= 0 || fh <= 0) return false;
    *outW = fw, *outH = fh, *scale = s;
    return true;
}

namespace {

// Stored with y0 above y1 whichever way the ring ran; dir keeps the original direction for the
// winding count.
struct Edge {
    float x0, y0, x1, y1;
    int dir;  // +1 downwards, -1 upwards
};

// Polygons (closed point rings, in pixels) filled by one rule into a coverage buffer.
class Coverage {
public:
    Coverage(int w, int h) : w_(w), h_(h), cover_(static_cast<size_t>(w) * h, 0.0f) {}

    // Ready for the next shape: what the last one covered is cleared.
    void Reset() {
        // Clears just the rectangle that Fill recorded, which keeps many small shapes cheap on a
        // large picture. It relies on Fill writing nothing outside that rectangle.
        for (int y = rows_.y0; y < rows_.y1; ++y)
            std::fill(&cover_[static_cast<size_t>(y) * w_ + cols_.x0], &cover_[static_cast<size_t>(y) * w_ + cols_.x1],
                      0.0f);
        edges_.clear();
        rows_ = {};
        cols_ = {};
    }
    // The pixels the last Fill touched, half-open.
    struct Rows {
        int y0 = 0, y1 = 0;
    };
    struct Cols {
        int x0 = 0, x1 = 0;
    };
    Rows TouchedRows() const { return rows_; }
    Cols TouchedCols() const { return cols_; }

    // Adds the edges of one ring and joins its last point to its first. Rings pile up until Fill,
    // so an outline and its holes can be filled together.
    void AddRing(const std::vector<Point>& ring) {
        for (size_t i = 0; i < ring.size(); ++i) {
            Point a = ring[i], b = ring[(i + 1) % ring.size()];
            // A level edge has no single crossing with a sample row, and leaving it out also keeps
            // Fill from dividing by zero.
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges_.push_back({a.x, a.y, b.x, b.y, 1});
            else
                edges_.push_back({b.x, b.y, a.x, a.y, -1});
        }
    }

    void Fill(bool evenOdd) {
        // Right after Reset the touched rectangle is empty, so Composite then has nothing to
        // paint.
        if (edges_.empty()) return;
        // In order of their tops, edges can be taken up by one index that moves forward as the
        // scan goes down.
        std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
        float top = edges_.front().y0, bottom = top;
        for (const Edge& e : edges_) bottom = std::max(bottom, e.y1);
        int y0 = std::max(0, static_cast<int>(std::floor(top))), y1 = std::min(h_, static_cast<int>(std::ceil(bottom)));
        float left = edges_.front().x0, right = left;
        for (const Edge& e : edges_) {
            left = std::min({left, e.x0, e.x1});
            right = std::max({right, e.x0, e.x1});
        }
        // For a shape wholly above the buffer y1 is negative, and for one wholly below it y0 is
        // past y1. Taking the smaller makes the range empty instead of reversed.
        rows_ = {std::min(y0, y1), y1};
        // The extra column takes in the cell that Span may touch when a crossing falls on a whole
        // column or rounds just past it.
        cols_ = {std::clamp(static_cast<int>(std::floor(left)), 0, w_),
                 std::clamp(static_cast<int>(std::ceil(right)) + 1, 0, w_)};
        size_t next = 0;
        std::vector<const Edge*> active;
        struct Cross {
            float x;
            int dir;
        };
        std::vector<Cross> xs;
        const float share = 1.0f / kSubRows;
        for (int y = y0; y < y1; ++y) {
            float* row = &cover_[static_cast<size_t>(y) * w_];
            for (int s = 0; s < kSubRows; ++s) {
                // Samples lie in the middle of their sub-rows: in row 0 the first is at 1/32 and
                // the last at 31/32.
                float sy = y + (s + 0.5f) * share;
                while (next < edges_.size() && edges_[next].y0 <= sy) active.push_back(&edges_[next++]);
                xs.clear();
                // Edges that have ended are squeezed out in place while the rest are examined, so
                // the list stays as short as the current sample row allows.
                size_t keep = 0;
                for (const Edge* e : active) {
                    // An edge covers its top but not its bottom, so where two edges meet end to
                    // end the shared vertex is crossed once, not twice.
                    if (e->y1 <= sy) continue;
                    active[keep++] = e;
                    if (e->y0 > sy) continue;
                    float t = (sy - e->y0) / (e->y1 - e->y0);
                    xs.push_back({e->x0 + t * (e->x1 - e->x0), e->dir});
                }
                active.resize(keep);
                if (xs.size() < 2) continue;
                std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
                int winding = 0;
                // A span runs from one crossing to the next. The last crossing starts none, since
                // rings are closed and the winding is back at zero there.
                for (size_t i = 0; i + 1 < xs.size(); ++i) {
                    winding += xs[i].dir;
                    // For two nested rings of the same direction the winding goes 1, 2, 1.
                    // Non-zero fills right across, while even-odd leaves out the middle, where it
                    // is 2.
                    bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
                    if (inside) Span(row, xs[i].x, xs[i + 1].x, share);
                }
            }
        }
    }

    float At(size_t i) const { return std::min(cover_[i], 1.0f); }
    const std::vector<float>& Cells() const { return cover_; }

private:
    // Adds weight to the cells between xa and xb in proportion to the width covered. From 1.25 to
    // 3.5, cell 1 gets 0.75 of it, cell 2 the whole and cell 3 half.
    void Span(float* row, float xa, float xb, float weight) const {
        xa = std::clamp(xa, 0.0f, static_cast<float>(w_));
        xb = std::clamp(xb, 0.0f, static_cast<float>(w_));
        if (xb <= xa) return;
        int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        if (ia == ib) {
            row[ia] += (xb - xa) * weight;
            return;
        }
        row[ia] += (ia + 1 - xa) * weight;
        for (int x = ia + 1; x < ib; ++x) row[x] += weight;
        // A span clamped to the right edge has ib equal to w_, and there is no such cell.
        if (ib < w_) row[ib] += (xb - ib) * weight;
    }

    int w_, h_;
    std::vector<float> cover_;
    std::vector<Edge> edges_;
    Rows rows_;
    Cols cols_;
};

// A shape's subpaths in pixels, curves flattened.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
    bool drawn = false;  // a line, curve or close followed the move: a lone point still has caps
};

// Points are mapped to pixels before curves are cut, so the number of pieces follows the size at
// which the picture is drawn.
std::vector<Polyline> Flatten(const std::vector<Segment>& path, float scale, float ox, float oy) {
    std::vector<Polyline> out;
    auto map = [&](Point p) { return Point{p.x * scale + ox, p.y * scale + oy}; };
    Point cur{};
    bool fresh = true;  // the next drawing command starts a subpath at cur
    auto line = [&]() -> Polyline& {
        if (fresh) {
            out.push_back({{cur}, false, false});
            fresh = false;
        }
        out.back().drawn = true;
        return out.back();
    };
    for (const Segment& s : path) {
        switch (s.kind) {
            case Segment::Kind::Move:
                cur = map(s.p[0]);
                out.push_back({{cur}, false, false});
                fresh = false;
                break;
            case Segment::Kind::Line:
                cur = map(s.p[0]);
                line().points.push_back(cur);
                break;
            case Segment::Kind::Cubic: {
                Polyline& l = line();
                Point a = cur, b = map(s.p[0]), c = map(s.p[1]), d = map(s.p[2]);
                // Enough pieces that none strays more than the tolerance from the curve.
                float dd = std::max(std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y),
                                    std::hypot(b.x - 2 * c.x + d.x, b.y - 2 * c.y + d.y));
                // A piece strays by at most 0.75 * dd / n², and solving that for the tolerance
                // gives n. With dd = 12 it is the square root of 90, about 9.5, so 10 pieces. A
                // straight, evenly spaced cubic has dd = 0 and gets one.
                int n = Pieces(std::sqrt(dd * 0.75f / kTolerance), 1, 256);
                for (int i = 1; i <= n; ++i) {
                    float t = static_cast<float>(i) / n, u = 1 - t;
                    l.points.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
                                        u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y});
                }
                cur = d;
                break;
            }
            case Segment::Kind::Close: {
                Polyline& l = line();
                l.closed = true;
                cur = l.points.front();
                fresh = true;  // what follows starts again from the subpath's start
                break;
            }
        }
    }
    // Repeated points make zero-length pieces with no direction.
    for (Polyline& p : out) {
        // StrokePolyline divides by the length of a segment, so neighbours must differ. A line
        // drawn to its own start shrinks to one point here, with drawn still set, and so gets its
        // caps.
        std::vector<Point> kept;
        for (Point q : p.points)
            if (kept.empty() || std::fabs(q.x - kept.back().x) > 1e-4f || std::fabs(q.y - kept.back().y) > 1e-4f)
                kept.push_back(q);
        if (p.closed && kept.size() > 1 && std::fabs(kept.front().x - kept.back().x) <= 1e-4f &&
            std::fabs(kept.front().y - kept.back().y) <= 1e-4f)
            kept.pop_back();
        p.points = std::move(kept);
    }
    return out;
}

// Coordinates a picture can sensibly reach: beyond them (a viewBox a billionth wide, say)
// a shape is not drawn rather than overflowing.
bool Sane(const std::vector<Polyline>& lines, float halfWidth) {
    constexpr float kFar = 1e6f;
    // Negated, here and below, so that a NaN is refused as well as a value that is too large.
    if (!(std::fabs(halfWidth) < kFar)) return false;
    for (const Polyline& l : lines)
        for (const Point& p : l.points)
            if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)) return false;
    return true;
}

// Positive when the ring runs clockwise on screen, y pointing down: (0, 0), (1, 0), (1, 1) gives
// 0.5.
float SignedArea(const std::vector<Point>& ring) {
    float a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point &p = ring[i], &q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// Strokes are a union of pieces, each turned the same way so that filling them all with
// the non-zero rule paints their union once.
class StrokePieces {
public:
    explicit StrokePieces(Coverage& c) : c_(c) {}
    void Add(std::vector<Point> ring) {
        if (ring.size() < 3) return;
        // Where two pieces of opposite direction overlap, their windings of +1 and -1 would cancel
        // and leave a hole in the stroke.
        if (SignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
        c_.AddRing(ring);
    }
    void Disc(Point p, float r) {
        // The count grows with the root of the radius, which keeps the polygon's error steady: r =
        // 10 gives 32 sides that stray about 0.05 pixels.
        int n = Pieces(kPi * std::sqrt(r / kTolerance), 8, 128);
        std::vector<Point> ring;
        for (int i = 0; i < n; ++i) {
            float a = 2 * kPi * i / n;
            ring.push_back({p.x + r * std::cos(a), p.y + r * std::sin(a)});
        }
        Add(std::move(ring));
    }

    // A slice of the disc of radius r at c, from a to b (both on its rim) the short way.
    void Wedge(Point c, Point a, Point b, float r) {
        float a0 = std::atan2(a.y - c.y, a.x - c.x), a1 = std::atan2(b.y - c.y, b.x - c.x);
        // The angles wrap at half a turn, so the difference can take the long way round: from 170
        // to -170 degrees it is -340, which the loops turn into 20.
        float sweep = a1 - a0;
        while (sweep > kPi) sweep -= 2 * kPi;
        while (sweep < -kPi) sweep += 2 * kPi;
        // The angle whose chord strays from the rim by the tolerance. For r = 10 it is about
        // 0.283, so a quarter turn takes 6 pieces. For a very small r the argument of acos would
        // fall below -1, hence the fixed half turn.
        float step = r > kTolerance ? 2 * std::acos(1 - kTolerance / r) : kPi;
        int n = Pieces(std::fabs(sweep) / step, 1, 128);
        std::vector<Point> ring{c};
        for (int i = 0; i <= n; ++i) {
            float t = a0 + sweep * i / n;
            ring.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
        Add(std::move(ring));
    }

private:
    Coverage& c_;
};

// Builds the stroke of one subpath from overlapping pieces: a rectangle for a segment, a filler
// for a join, and the caps. hw is half the stroke's width in pixels.
void StrokePolyline(const Polyline& line, const Shape& s, float hw, StrokePieces& pieces) {
    const std::vector<Point>& p = line.points;
    size_t n = p.size();
    // A move with nothing drawn after it leaves no mark, not even caps.
    if (n == 0 || (n == 1 && !line.drawn)) return;
    if (n == 1) {
        // A zero-length subpath shows its caps alone.
        if (s.cap == SvgImage::Cap::Round) pieces.Disc(p[0], hw);
        if (s.cap == SvgImage::Cap::Square)
            pieces.Add({{p[0].x - hw, p[0].y - hw},
                        {p[0].x + hw, p[0].y - hw},
                        {p[0].x + hw, p[0].y + hw},
                        {p[0].x - hw, p[0].y + hw}});
        return;
    }
    // A closed line has one segment more, from its last point back to the first.
    size_t segs = line.closed ? n : n - 1;
    // The unit direction of segment i. The length is not zero, because Flatten has removed
    // repeated points.
    auto dirOf = [&](size_t i) {
        Point a = p[i], b = p[(i + 1) % n];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        return Point{(b.x - a.x) / len, (b.y - a.y) / len};
    };
    for (size_t i = 0; i < segs; ++i) {
        // nrm is the direction turned a quarter and stretched to hw, so a plus and minus nrm are
        // the two corners at that end.
        Point a = p[i], b = p[(i + 1) % n], d = dirOf(i), nrm{-d.y * hw, d.x * hw};
        Point ea{0, 0}, eb{0, 0};
        // A square cap is made by lengthening the first and last rectangles by hw. With a single
        // segment, both ends apply to it.
        if (!line.closed && s.cap == SvgImage::Cap::Square) {
            if (i == 0) ea = {d.x * hw, d.y * hw};
            if (i == segs - 1) eb = {d.x * hw, d.y * hw};
        }
        pieces.Add({{a.x - ea.x + nrm.x, a.y - ea.y + nrm.y},
                    {b.x + eb.x + nrm.x, b.y + eb.y + nrm.y},
                    {b.x + eb.x - nrm.x, b.y + eb.y - nrm.y},
                    {a.x - ea.x - nrm.x, a.y - ea.y - nrm.y}});
    }
    // Joins at every inner vertex, and at the first of a closed line.
    for (size_t v = line.closed ? 0 : 1; v < (line.closed ? n : n - 1); ++v) {
        Point at = p[v];
        // The segment arriving at v and the one leaving it. The modulo gives vertex 0 of a closed
        // line the last segment as its arrival.
        Point d0 = dirOf((v + n - 1) % n), d1 = dirOf(v);
        // cross tells which way the line turns, and dot whether it goes on or doubles back; cross
        // alone is near zero in both of those cases.
        float cross = d0.x * d1.y - d0.y * d1.x, dot = d0.x * d1.x + d0.y * d1.y;
        if (std::fabs(cross) < 1e-6f && dot > 0) continue;  // straight on: the pieces meet
        // The outer side is where the line turns away from.
        float side = cross > 0 ? -1.0f : 1.0f;
        // The outer corners of the two rectangles at this vertex. Going right and then down, cross
        // is 1 and side -1, so o0 lies hw above the vertex and o1 hw to its right, with the open
        // notch between them.
        Point o0{at.x - d0.y * hw * side, at.y + d0.x * hw * side},
            o1{at.x - d1.y * hw * side, at.y + d1.x * hw * side};
        if (s.join == SvgImage::Join::Round) {
            // The slice of a disc between the two pieces' outer corners, on the outside.
            pieces.Wedge(at, o0, o1, hw);
            continue;
        }
        if (std::fabs(cross) < 1e-6f) continue;                                  // turned right back: nothing between
        float cosTheta = std::clamp(-(d0.x * d1.x + d0.y * d1.y), -1.0f, 1.0f);  // between the two segments
        // The sine of half the angle between the segments. Its inverse is the ratio of miter
        // length to stroke width that the limit applies to: 1.41 at a right angle, and 4 at about
        // 29 degrees.
        float sinHalf = std::sqrt(std::max(0.0f, (1 - cosTheta) / 2));
        if (s.join == SvgImage::Join::Miter && sinHalf > 1e-6f && 1 / sinHalf <= s.miterLimit) {
            // The miter's tip lies along the bisector of the outer offsets.
            Point mid{(o0.x + o1.x) / 2 - at.x, (o0.y + o1.y) / 2 - at.y};
            float ml = std::hypot(mid.x, mid.y);
            // The distance from the vertex to the tip: for hw = 5 and a right angle, 5 / 0.7071 =
            // 7.07.
            float reach = hw / sinHalf;
            if (ml > 1e-6f) {
                Point tip{at.x + mid.x / ml * reach, at.y + mid.y / ml * reach};
                pieces.Add({at, o0, tip, o1});
                continue;
            }
        }
        // The bevel, which also serves a miter that goes past its limit: the triangle that closes
        // the notch.
        pieces.Add({at, o0, o1});
    }
    // Square caps were made with the rectangles above, and butt caps need nothing. The half of a
    // disc that lies over the line does no harm, as the pieces form a union.
    if (!line.closed && s.cap == SvgImage::Cap::Round) {
        pieces.Disc(p.front(), hw);
        pieces.Disc(p.back(), hw);
    }
}

// Paints the colour through the coverage, over what is there: premultiplied 0xAARRGGBB.
void Composite(uint32_t* pixels, int stride, const Coverage& cov, int w, const Paint& paint) {
    const std::vector<float>& c = cov.Cells();
    Coverage::Rows rows = cov.TouchedRows();
    Coverage::Cols cols = cov.TouchedCols();
    const float r = paint.r * 255, g = paint.g * 255, b = paint.b * 255;
    for (int y = rows.y0; y < rows.y1; ++y) {
        const float* cell = &c[static_cast<size_t>(y) * w];
        uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = cols.x0; x < cols.x1; ++x) {
            if (cell[x] <= 0) continue;
            // Sums of many spans may round to slightly above 1, which would make keep negative,
            // hence the cap.
            float a = std::min(cell[x], 1.0f) * paint.a, keep = 1 - a;
            uint32_t d = row[x];
            // Source times alpha plus what remains of the old value, rounded. White at half alpha
            // over an empty pixel gives 127.5 + 0.5 = 128 in all four channels; alpha itself is
            // mixed as a source of 255.
            auto mix = [&](float src, int shift) {
                return static_cast<uint32_t>(src * a + static_cast<float>(d >> shift & 255) * keep + 0.5f) << shift;
            };
            row[x] = mix(255, 24) | mix(r, 16) | mix(g, 8) | mix(b, 0);
        }
    }
}

}  // namespace

void SvgImage::Rasterise(float scale, uint32_t* pixels, int w, int h, int stride) const {
    // The result replaces what the buffer held. Pixels between w and stride are left as they were.
    for (int y = 0; y < h; ++y)
        std::fill(pixels + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * stride + w, 0u);
    // Joins the viewBox mapping and the caller's scale into one step, so a point x lands at x * s
    // + ox.
    float s = scale * viewScale_, ox = viewX_ * scale, oy = viewY_ * scale;
    // One buffer for the whole picture, cleared between paints by Reset rather than allocated
    // again.
    Coverage cov(w, h);
    for (const Shape& shape : shapes_) {
        std::vector<Polyline> lines = Flatten(shape.path, s, ox, oy);
        float hw = shape.strokeWidth * s / 2;
        if (!Sane(lines, hw)) continue;
        // The fill goes down before the stroke, so the inner half of the stroke covers the fill's
        // edge.
        if (shape.fill.on && shape.fill.a > 0) {
            cov.Reset();
            for (const Polyline& l : lines)
                if (l.points.size() >= 3) cov.AddRing(l.points);  // open subpaths fill as if closed
            // The subpaths are filled in a single pass, because the fill rule can cut holes only
            // when it sees their edges together.
            cov.Fill(shape.evenOdd);
            Composite(pixels, stride, cov, w, shape.fill);
        }
        if (shape.stroke.on && shape.stroke.a > 0 && hw > 0) {
            cov.Reset();
            StrokePieces pieces(cov);
            for (const Polyline& l : lines) StrokePolyline(l, shape, hw, pieces);
            // Non-zero whatever the shape's own rule is: stroke pieces overlap at the joins, and
            // even-odd would leave gaps there.
            cov.Fill(false);
            Composite(pixels, stride, cov, w, shape.stroke);
        }
    }
    // Straight alpha out, as image files come.
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x], a = p >> 24;
            // An empty pixel has no colour to recover and would divide by zero; at full alpha the
            // two forms are the same.
            if (a == 0 || a == 255) continue;
            auto ch = [&](int shift) {
                // Divides by alpha with rounding: a channel of 64 at alpha 128 becomes (16320 +
                // 64) / 128 = 128. The cap keeps a channel above its alpha from spilling into the
                // next byte.
                return std::min<uint32_t>(255, ((p >> shift & 255) * 255 + a / 2) / a) << shift;
            };
            row[x] = a << 24 | ch(16) | ch(8) | ch(0);
        }
    }
}

}  // namespace plat::raster
