// Time of one full repaint of a screen of mixed attributes into a QImage, on the offscreen platform:
// 160 x 50 cells in the default measured font and 80 x 25 cells in the VGA font, through the cell
// renderer alone and through the terminal view's paint (selection, highlights and cursor included).
// Run:  build/bench/tavren_render_bench

#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/CellColors.h"
#include "TavrenANSI/view/CellGridRenderer.h"
#include "TavrenANSI/view/TavrenANSIFonts.h"
#include "TavrenANSI/view/TerminalFont.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tavren;

// Runs of 1 to 12 cells in changing colours and flags: text, blanks, block elements, shades, a few
// non-ASCII letters and box lines, as a busy board menu has them.
void fillMixed(ANSIScreen& screen)
{
    // Sixteen entries, drawn evenly; the blank is listed twice and so comes up twice as often.
    // U'A' stands for a run of changing letters, picked by column when the cells are written.
    static constexpr char32_t pieces[] = { U'A', U'b', U'7', U' ', U'\u2588', U'\u2580', U'\u2591', U'\u2592',
        U'\u2593', U'\u00E9', U'\u2500', U'x', U'#', U' ', U'm', U'\u2584' };
    // A fixed seed gives the same screen in every run, which keeps timings comparable. Each draw
    // advances the state, so reordering the draws below changes the picture.
    unsigned state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The low bits of such a generator
        // repeat quickly, so bits 16 to 30 are returned, 0 to 32767. The first draw is 21468,
        // which makes the first foreground 21468 % 16 = 12.
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int row = 0; row < screen.height(); ++row) {
        screen.setCursorPosition(row, 0);
        int col = 0;
        while (col < screen.width()) {
            TextAttributes attributes;
            attributes.foreground = TerminalColor::palette(static_cast<std::uint8_t>(next() % 16));
            // About one run in three draws a background from 0 to 7; the others get 0 and use up
            // no second draw.
            attributes.background
                = TerminalColor::palette(static_cast<std::uint8_t>(next() % 3 == 0 ? next() % 8 : 0));
            attributes.bold = next() % 4 == 0;
            attributes.underline = next() % 9 == 0;
            screen.setCurrentAttributes(attributes);
            const int length = 1 + static_cast<int>(next() % 12);
            const char32_t c = pieces[next() % std::size(pieces)];
            // The right edge cuts a run short: 12 cells starting at column 155 of 160 become 5.
            // The column advances by one per character, so the pieces need to be one cell wide.
            for (int i = 0; i < length && col < screen.width(); ++i, ++col)
                screen.writeCharacter(c == U'A' ? static_cast<char32_t>(U'A' + (col % 26)) : c);
        }
    }
}

RendererFont vgaFont()
{
    TerminalFont font(QString::fromLatin1(TavrenANSIFonts::px437Family), 16);
    // The cell size is set by hand to 8 x 16 and must be in place before make() receives the font.
    font.cellSize = QSizeF(8, 16);
    return RendererFont::make(font);
}

void renderer(benchmark::State& state, int width, int height, const RendererFont& font)
{
    ANSIScreen screen(width, height, 0);
    fillMixed(screen);
    const std::vector<ScreenRow> rows = screen.cells().toVector();
    const CellGridRenderer::Metrics metrics(width, height, font, 8);
    QImage image(metrics.totalSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    const PaletteColors colors(ANSIPalette::tavren());
    for (auto _ : state) {
        // The clearing is inside the timing, so each repaint includes it and starts from the same
        // black image.
        image.fill(Qt::black);
        QPainter painter(&image);
        CellGridRenderer::draw(rows, width, height, painter, metrics, font, colors, true, false);
        // Painting is finished before the pixels are handed to DoNotOptimize. constBits() is used
        // there because bits() could detach the image and copy it.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = width * height;
}

void view(benchmark::State& state, int width, int height, const RendererFont& font)
{
    ANSIScreen screen(width, height, 0);
    fillMixed(screen);
    screen.setSelection(TextSelection { { 3, 10 }, { 6, 40 } });
    ANSITerminalView terminal(screen, font, PaletteColors::tavren(), TerminalProfile::bbsClassic);
    const QSizeF size = terminal.metrics().totalSize();
    // The widget gets the same size as the image, so one render covers the whole grid.
    terminal.resize(size.toSize());
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The widget is never shown; render() paints it straight into the image. An empty region
        // means the whole widget, and leaving out DrawChildren keeps child widgets out of the
        // time.
        terminal.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = width * height;
}

// The font is made here, in the benchmark body, so it is built after main has created the
// QApplication that Qt fonts need, and before the timed loop starts.
void BM_Renderer160x50(benchmark::State& state)
{
    renderer(state, 160, 50, RendererFont::make(TerminalFont::standard()));
}
void BM_Renderer80x25VGA(benchmark::State& state)
{
    renderer(state, 80, 25, vgaFont());
}
void BM_View160x50(benchmark::State& state)
{
    view(state, 160, 50, RendererFont::make(TerminalFont::standard()));
}
void BM_View80x25VGA(benchmark::State& state)
{
    view(state, 80, 25, vgaFont());
}

BENCHMARK(BM_Renderer160x50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Renderer80x25VGA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View160x50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View80x25VGA)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // This must come before the QApplication, which picks its platform plugin while being
    // constructed. It replaces any value already in the environment, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
