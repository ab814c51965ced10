/*
 * Checks the pictures compiled into the ":/icons" resource. It checks the exact set of files, that
 * toolbar pictures draw at button size and at double size with a reasonable share of ink, that the
 * logo keeps its size and draws its wordmark, and that the blank picture file is tiny and pure
 * white. inkShare is the common measure: the fraction of pixels whose alpha is above 128.
 */
#include "resources/appicons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// Share of pixels that carry visible ink.
double inkShare(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    return double(inked) / (image.width() * image.height());
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPictureIsCompiledIn();
    void picturesDrawAtButtonAndHiDpiSize_data();
    void picturesDrawAtButtonAndHiDpiSize();
    void logoFillsTheFooterBox();
    void blankPictureIsSmallAndWhite();
};

void TestResources::everyPictureIsCompiledIn()
{
    // The resource folder's order is not relied on; the names are sorted before being compared
    // with the alphabetical list.
    QStringList names = QDir(QStringLiteral(":/icons")).entryList();
    names.sort();
    QCOMPARE(names, QStringList({"add.svg", "calibration.svg", "clearmarks.svg", "close.svg",
                                 "delete.svg", "designer.svg", "exit.svg", "logo.svg",
                                 "marvento.svg", "picture.svg", "preview.svg", "print.svg",
                                 "printersetup.svg", "save.svg", "search.svg", "sender.svg"}));
}

void TestResources::picturesDrawAtButtonAndHiDpiSize_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"add", "print", "clearmarks", "search", "designer", "exit", "marvento",
                             "save", "delete", "close"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestResources::picturesDrawAtButtonAndHiDpiSize()
{
    QFETCH(QString, name);
    const QIcon icon = AppIcons::icon(name);
    QVERIFY(!icon.isNull());
    // 40 pixels is the button size and 80 its high-density double. An ink share between 10% and
    // 95% rules out both blank and solid-filled drawings.
    for (int side : {40, 80}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(image.size(), QSize(side, side)); // drawn from the outline, not scaled up
        const double share = inkShare(image);
        QVERIFY2(share > 0.1 && share < 0.95, qPrintable(QString::number(share)));
    }
}

void TestResources::logoFillsTheFooterBox()
{
    QSvgRenderer logo(QStringLiteral(":/icons/logo.svg"));
    QVERIFY(logo.isValid());
    // The footer box depends on this exact default size of 225 × 46.
    QCOMPARE(logo.defaultSize(), QSize(225, 46));
    QImage image(logo.defaultSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    logo.render(&painter);
    painter.end();
    // The wordmark is outlines, so it shows without any font installed: ink well to the right.
    const QImage wordmark = image.copy(70, 5, 130, 36);
    // The 130 × 36 region starting at (70, 5) must be more than 15% inked.
    QVERIFY(inkShare(wordmark) > 0.15);
}

void TestResources::blankPictureIsSmallAndWhite()
{
    const QImage blank(QStringLiteral(BLANK_PICTURE_PATH));
    QVERIFY(!blank.isNull());
    // At most 16 pixels on each side, and every pixel, checked below, must be opaque white.
    QVERIFY(blank.width() > 0 && blank.width() <= 16 && blank.height() > 0 && blank.height() <= 16);
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x)
            QCOMPARE(blank.pixel(x, y), qRgb(255, 255, 255));
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
