// Without a compositor the X server shows a transparent window's clear
// pixels as black: over a game, a black screen with the HUD on it. A
// compositor may also step aside for a full-screen game without a word
// (KWin keeps its selection while it stops compositing for one), so the
// window's bounding shape is always cut to what the page has painted, and
// follows each repaint. In MOUSE ON a window that takes input but draws
// nothing lies under it, so that no click reaches the game through what the
// page left clear.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace qv::gtk {

class PaintedShape {
public:
    // Follows `window` (a top-level GTK window with an RGBA visual, not yet
    // realized) and its screen's compositor until destroyed, which must come
    // before the window's own end.
    static std::unique_ptr<PaintedShape> follow(GtkWidget* window);
    ~PaintedShape();
    PaintedShape(const PaintedShape&) = delete;
    PaintedShape& operator=(const PaintedShape&) = delete;

    // Shown under the window while it takes the mouse: the clicks that fall
    // on what the page left clear end there.
    void catch_clicks(bool on);

private:
    explicit PaintedShape(GtkWidget* window);
    static void on_realize(GtkWidget* window, PaintedShape* self);
    static void on_unrealize(GtkWidget* window, PaintedShape* self);
    static void on_composited_changed(GdkScreen* screen, PaintedShape* self);
    static gboolean on_draw(GtkWidget* window, cairo_t* cr, PaintedShape* self);
    static GdkFilterReturn drop_exposures(GdkXEvent* native, GdkEvent* event, gpointer self);
    static void after_paint(GdkFrameClock* clock, PaintedShape* self);
    void apply_shape(const cairo_region_t* shape);
    // The widgets' drawing of `logical` (the window's logical pixels), at `scale`.
    cairo_surface_t* draw_frame(cairo_t* cr, cairo_rectangle_int_t logical, int scale);

    GtkWidget* window_;
    GdkScreen* screen_;
    cairo_region_t* painted_;     // physical pixels of the window
    cairo_region_t* applied_;     // the shape the X server has
    bool drawing_frame_ = false;  // the widgets drawing into the frame's image
    unsigned int shown_alpha_ = 1;
    unsigned long click_catcher_ = 0;  // an X window, made at the first MOUSE ON
    gulong realize_handler_ = 0;
    gulong unrealize_handler_ = 0;
    gulong draw_handler_ = 0;
    gulong composited_handler_ = 0;
    GdkFrameClock* frame_clock_ = nullptr;
    gulong after_paint_handler_ = 0;
};

}  // namespace qv::gtk
