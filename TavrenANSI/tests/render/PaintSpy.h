/*
 * Stands in for a real paint target so that a test can read back which calls a painter made. The
 * painter asks the device for its engine, and the engine appends filled rectangles and text items
 * to the device's public lists in the order they arrive. Other kinds of drawing are accepted and
 * dropped.
 */
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextItem>

#include <vector>

namespace tavren::testing {

// A paint device that draws nothing and remembers the filled rectangles and the texts drawn into it.
class PaintSpy : public QPaintDevice {
public:
    // The position is the text's baseline start as the painter passes it on, not its top-left
    // corner.
    struct Text {
        QPointF baseline;
        QString text;
        bool underline = false;
    };

    std::vector<QRectF> rects;
    std::vector<Text> texts;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The painter and the fonts ask for these values. A pixel ratio of 1 keeps recorded
        // positions equal to the logical ones the test computes.
        switch (metric) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This ratio is asked for as a fixed-point number, so a plain 1 would be wrong here.
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        default:
            return 1000;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PaintSpy& spy)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , spy_(spy)
        {
        }
        // Returning false would leave the painter inactive, and nothing would be recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                spy_.rects.push_back(rects[i]);
        }
        // The painter may use either overload, so whole-number rectangles are converted and kept
        // in the same list.
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                spy_.rects.push_back(QRectF(rects[i]));
        }
        // Decorations and shapes are not recorded.
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
        void drawLines(const QLineF*, int) override { }
        void drawLines(const QLine*, int) override { }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            spy_.texts.push_back({ p, item.text(), item.font().underline() });
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        PaintSpy& spy_;
    };

    // The engine is mutable because paintEngine is const but has to hand out a pointer that can be
    // changed. It refers back to the device that contains it, so it never outlives that device.
    mutable Engine engine_ { const_cast<PaintSpy&>(*this) };
};

} // namespace tavren::testing
