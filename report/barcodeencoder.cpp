/*
 * Maps the report's symbology to zint's, encodes the text as UTF-8 into zint's vector output, and
 * copies the dark rectangles, the size and the human-readable text into Symbol. Empty text, a
 * failed allocation, a zint error or a missing vector each return false, with a Russian message in
 * *error when error is given. The unique_ptr deletes the zint symbol on every return path.
 */
#include "report/barcodeencoder.h"

#include <zint.h>

#include <memory>

namespace {

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zintSymbology(ReportElement::Symbology symbology)
{
    switch (symbology) {
    case ReportElement::Symbology::Code128:
        return BARCODE_CODE128;
    case ReportElement::Symbology::Ean13:
        return BARCODE_EANX;
    case ReportElement::Symbology::QrCode:
        return BARCODE_QRCODE;
    }
    // Reached only by a value outside the enum, which falls back to Code 128.
    return BARCODE_CODE128;
}

} // namespace

bool BarcodeEncoder::encode(ReportElement::Symbology symbology, const QString& text, Symbol* symbol,
                            QString* error)
{
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("нет данных для штрихкода");
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> zint(ZBarcode_Create());
    if (!zint) {
        if (error)
            *error = QStringLiteral("не хватает памяти для штрихкода");
        return false;
    }
    zint->symbology = zintSymbology(symbology);
    zint->input_mode = UNICODE_MODE;
    zint->show_hrt = 0; // the text is drawn by the report in the element's own font
    zint->scale = 0.5f; // one module = one vector unit
    zint->whitespace_width = 0;
    zint->border_width = 0;
    const QByteArray data = text.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        zint.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // zint results below ZINT_ERROR are warnings, and the symbol they produce is still used.
    if (result >= ZINT_ERROR || !zint->vector) {
        if (error)
            *error = QStringLiteral("данные «%1» нельзя закодировать: %2")
                         .arg(text, QString::fromUtf8(zint->errtxt));
        return false;
    }
    // Cleared first so that a reused Symbol does not keep the bars of an earlier code.
    symbol->bars.clear();
    for (const zint_vector_rect* rect = zint->vector->rectangles; rect; rect = rect->next) {
        // Colour 8 (white) marks the spaces some symbologies draw explicitly.
        if (rect->colour == 8)
            continue;
        symbol->bars.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    }
    symbol->size = QSizeF(zint->vector->width, zint->vector->height);
    symbol->text = QString::fromUtf8(reinterpret_cast<const char*>(zint->text));
    // When zint leaves no human-readable text, the input text is used in its place.
    if (symbol->text.isEmpty())
        symbol->text = text;
    symbol->square = symbology == ReportElement::Symbology::QrCode;
    // An empty size counts as failure, and *error is not written on this path.
    return !symbol->size.isEmpty();
}
