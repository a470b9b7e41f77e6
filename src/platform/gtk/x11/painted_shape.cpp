#include "platform/gtk/x11/painted_shape.hpp"

// Before xlib.hpp, which undefines Xlib's Status macro that shape.h uses.
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include "platform/gtk/x11/own_requests.hpp"
#include "platform/gtk/x11/xlib.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qv::gtk {
namespace {

// Where a compositor blends the window, every pixel the page painted is
// shown. Where none runs, nothing blends: fainter pixels (shadows, glows,
// the fringes of anti-aliasing) would show as dark blots over the game.
constexpr unsigned int blended_alpha = 1;
constexpr unsigned int unblended_alpha = 0x40;

unsigned int shown_alpha_on(GdkScreen* screen) {
    return gdk_screen_is_composited(screen) ? blended_alpha : unblended_alpha;
}

// The runs of shown pixels of a 32-bit image, as rectangles one pixel high
// at `origin` in the window; the region made of them merges the rows.
cairo_region_t* shown_pixels(cairo_surface_t* image, cairo_rectangle_int_t origin, unsigned int shown_alpha) {
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto shown = [shown_alpha](std::uint32_t pixel) { return (pixel >> 24) >= shown_alpha; };
    std::vector<cairo_rectangle_int_t> runs;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width;) {
            if (!shown(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && shown(row[x])) ++x;
            runs.push_back({origin.x + start, origin.y + y, x - start, 1});
        }
    }
    return cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
}

// The part of the window a draw repaints, in the cairo context's user
// space (the window's logical pixels).
cairo_rectangle_int_t repainted(cairo_t* cr) {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int left = static_cast<int>(std::floor(x1));
    const int top = static_cast<int>(std::floor(y1));
    return {left, top, static_cast<int>(std::ceil(x2)) - left, static_cast<int>(std::ceil(y2)) - top};
}

// The region's rectangles, relative to its extents' corner.
std::vector<XRectangle> rectangles_from(const cairo_region_t* region, cairo_rectangle_int_t extents) {
    std::vector<XRectangle> rectangles(static_cast<std::size_t>(cairo_region_num_rectangles(region)));
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        cairo_rectangle_int_t rectangle;
        cairo_region_get_rectangle(region, static_cast<int>(i), &rectangle);
        rectangles[i] = {static_cast<short>(rectangle.x - extents.x), static_cast<short>(rectangle.y - extents.y),
                         static_cast<unsigned short>(rectangle.width), static_cast<unsigned short>(rectangle.height)};
    }
    return rectangles;
}

// The SHAPE extension's rectangles request has no big-request form: its
// length, 16 bits of 4-byte words, bounds how many rectangles it carries.
std::size_t rectangles_per_request(Display* display) {
    constexpr long header_words = 4;
    constexpr long words_per_rectangle = 2;
    return static_cast<std::size_t>((XMaxRequestSize(display) - header_words) / words_per_rectangle);
}

// Text and fine patterns on a page make more runs of painted pixels than
// one request can carry (a chat log at 1600x900 makes about 30,000): a
// one-bit mask has no count, and Xlib splits its filling into requests.
void set_shape_by_mask(Display* display, ::Window window, cairo_rectangle_int_t extents,
                       const std::vector<XRectangle>& rectangles) {
    const Pixmap mask = XCreatePixmap(display, window, static_cast<unsigned int>(extents.width),
                                      static_cast<unsigned int>(extents.height), 1);
    XGCValues values{};
    values.foreground = 0;
    GC gc = XCreateGC(display, mask, GCForeground, &values);
    XFillRectangle(display, mask, gc, 0, 0, static_cast<unsigned int>(extents.width),
                   static_cast<unsigned int>(extents.height));
    XSetForeground(display, gc, 1);
    XFillRectangles(display, mask, gc, const_cast<XRectangle*>(rectangles.data()), static_cast<int>(rectangles.size()));
    XShapeCombineMask(display, window, ShapeBounding, extents.x, extents.y, mask, ShapeSet);
    XFreeGC(display, gc);
    XFreePixmap(display, mask);
}

}  // namespace

std::unique_ptr<PaintedShape> PaintedShape::follow(GtkWidget* window) {
    return std::unique_ptr<PaintedShape>(new PaintedShape(window));
}

PaintedShape::PaintedShape(GtkWidget* window)
    : window_(window),
      screen_(gtk_widget_get_screen(window)),
      painted_(cairo_region_create()),
      applied_(cairo_region_create()),
      shown_alpha_(shown_alpha_on(screen_)) {
    realize_handler_ = g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), this);
    unrealize_handler_ = g_signal_connect(window, "unrealize", G_CALLBACK(on_unrealize), this);
    draw_handler_ = g_signal_connect(window, "draw", G_CALLBACK(on_draw), this);
    composited_handler_ = g_signal_connect(screen_, "composited-changed", G_CALLBACK(on_composited_changed), this);
}

PaintedShape::~PaintedShape() {
    if (gtk_widget_get_realized(window_)) on_unrealize(window_, this);
    g_signal_handler_disconnect(screen_, composited_handler_);
    g_signal_handler_disconnect(window_, draw_handler_);
    g_signal_handler_disconnect(window_, unrealize_handler_);
    g_signal_handler_disconnect(window_, realize_handler_);
    cairo_region_destroy(applied_);
    cairo_region_destroy(painted_);
}

void PaintedShape::on_realize(GtkWidget* window, PaintedShape* self) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    gdk_window_add_filter(gdk_window, drop_exposures, self);
    self->frame_clock_ = gdk_window_get_frame_clock(gdk_window);
    self->after_paint_handler_ = g_signal_connect(self->frame_clock_, "after-paint", G_CALLBACK(after_paint), self);
    // Before the first map: nothing is shown until the page has painted.
    self->apply_shape(self->painted_);
}

// The frame clock and the X window go with the GDK window: what follows
// them lets go first.
void PaintedShape::on_unrealize(GtkWidget* window, PaintedShape* self) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    gdk_window_remove_filter(gdk_window, drop_exposures, self);
    if (self->click_catcher_ != 0) {
        (void)sent_without_error(gdk_window_get_display(gdk_window), "the end of the click catcher",
                                 [&] { XDestroyWindow(GDK_WINDOW_XDISPLAY(gdk_window), self->click_catcher_); });
        self->click_catcher_ = 0;
    }
    if (self->frame_clock_ != nullptr) g_signal_handler_disconnect(self->frame_clock_, self->after_paint_handler_);
    self->frame_clock_ = nullptr;
}

void PaintedShape::after_paint(GdkFrameClock*, PaintedShape* self) {
    if (!cairo_region_equal(self->painted_, self->applied_)) self->apply_shape(self->painted_);
}

// The web view paints only when its page has a new frame: a redraw for an
// exposure paints nothing, and would clear what the frame left on screen.
// Each frame reaches the window after its shape is set, so what a grown
// shape uncovers is drawn already, and its exposure is dropped.
GdkFilterReturn PaintedShape::drop_exposures(GdkXEvent* native, GdkEvent*, gpointer) {
    return static_cast<const XEvent*>(native)->type == Expose ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

void PaintedShape::on_composited_changed(GdkScreen* screen, PaintedShape* self) {
    // The page's frame read again with the other measure of what shows.
    self->shown_alpha_ = shown_alpha_on(screen);
    gtk_widget_queue_draw(self->window_);
}

void PaintedShape::apply_shape(const cairo_region_t* shape) {
    GdkWindow* window = gtk_widget_get_window(window_);
    cairo_region_destroy(applied_);
    applied_ = cairo_region_copy(shape);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const ::Window xid = GDK_WINDOW_XID(window);
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(shape, &extents);
    const std::vector<XRectangle> rectangles = rectangles_from(shape, extents);
    (void)sent_without_error(gdk_window_get_display(window), "the window's shape", [&] {
        if (rectangles.size() <= rectangles_per_request(display)) {
            // A cairo region's rectangles are banded by rows, as X wants them.
            XShapeCombineRectangles(display, xid, ShapeBounding, extents.x, extents.y,
                                    const_cast<XRectangle*>(rectangles.data()), static_cast<int>(rectangles.size()),
                                    ShapeSet, YXBanded);
        } else {
            set_shape_by_mask(display, xid, extents, rectangles);
        }
    });
}

// The window's widgets draw each repainted part into an image of the
// program's own, whose pixels say what the page painted there; the image
// then goes where GTK would have drawn. Read back from the X server instead,
// each frame would cost the server a copy of every repainted pixel, and a
// view that draws with OpenGL would not be in what it read.
cairo_surface_t* PaintedShape::draw_frame(cairo_t* cr, cairo_rectangle_int_t logical, int scale) {
    // An image the X server can copy from shared memory where it offers that.
    cairo_surface_t* frame = cairo_surface_create_similar_image(cairo_get_target(cr), CAIRO_FORMAT_ARGB32,
                                                                logical.width * scale, logical.height * scale);
    cairo_surface_set_device_scale(frame, scale, scale);
    cairo_t* frame_cr = cairo_create(frame);
    // Its memory may hold an earlier frame.
    cairo_set_operator(frame_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(frame_cr);
    cairo_set_operator(frame_cr, CAIRO_OPERATOR_OVER);
    cairo_translate(frame_cr, -logical.x, -logical.y);
    drawing_frame_ = true;
    gtk_widget_draw(window_, frame_cr);
    drawing_frame_ = false;
    cairo_destroy(frame_cr);
    cairo_surface_flush(frame);
    return frame;
}

gboolean PaintedShape::on_draw(GtkWidget* window, cairo_t* cr, PaintedShape* self) {
    if (self->drawing_frame_) return FALSE;
    const cairo_rectangle_int_t logical = repainted(cr);
    if (logical.width <= 0 || logical.height <= 0) return FALSE;
    const int scale = gtk_widget_get_scale_factor(window);
    const cairo_rectangle_int_t physical{logical.x * scale, logical.y * scale, logical.width * scale,
                                         logical.height * scale};
    cairo_surface_t* frame = self->draw_frame(cr, logical, scale);
    // Without the pixels' alpha to read, nothing is shown.
    cairo_region_t* shown = cairo_surface_status(frame) == CAIRO_STATUS_SUCCESS
                                ? shown_pixels(frame, physical, self->shown_alpha_)
                                : cairo_region_create();
    cairo_save(cr);
    cairo_set_source_surface(cr, frame, logical.x, logical.y);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(frame);

    cairo_region_subtract_rectangle(self->painted_, &physical);
    cairo_region_union(self->painted_, shown);
    cairo_region_destroy(shown);
    // What the frame adds is shown before the frame is copied to the window,
    // which so fills what the grown shape uncovers. What it clears is cut
    // after the copy where a compositor blends the window: it sees the copy
    // as damage and shows the clear pixels; a shape cut first would keep the
    // old frame on its screen. Where nothing blends, the cut comes first, or
    // the clear pixels would show black for a moment.
    cairo_region_t* grown = cairo_region_copy(self->applied_);
    cairo_region_union(grown, self->painted_);
    const cairo_region_t* now = self->shown_alpha_ == blended_alpha ? grown : self->painted_;
    if (!cairo_region_equal(now, self->applied_)) self->apply_shape(now);
    cairo_region_destroy(grown);
    return TRUE;
}

void PaintedShape::catch_clicks(bool on) {
    GdkWindow* window = gtk_widget_get_window(window_);
    if (window == nullptr) return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    if (!on) {
        if (click_catcher_ != 0) XUnmapWindow(display, click_catcher_);
        return;
    }
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    XGetGeometry(display, GDK_WINDOW_XID(window), &root, &x, &y, &width, &height, &border, &depth);
    if (click_catcher_ == 0) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        // Taken here, the clicks go no further: on the root window a window
        // manager would take them for a click on the desktop, and the game
        // would lose the focus.
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        click_catcher_ = XCreateWindow(display, root, x, y, width, height, 0, 0, InputOnly, CopyFromParent,
                                       CWOverrideRedirect | CWEventMask, &attributes);
    }
    XWindowChanges under{};
    under.x = x;
    under.y = y;
    under.width = static_cast<int>(width);
    under.height = static_cast<int>(height);
    under.sibling = GDK_WINDOW_XID(window);
    under.stack_mode = Below;
    XMapWindow(display, click_catcher_);
    XConfigureWindow(display, click_catcher_, CWX | CWY | CWWidth | CWHeight | CWSibling | CWStackMode, &under);
}

}  // namespace qv::gtk
