/*
 * Reads a picture file through RegularFile, which enforces the kMaxBytes limit, then decodes the
 * bytes from memory with QImageReader, reporting why no image came out.
 */
#include "report/picturefile.h"

#include "platform/regularfile.h"

#include <QBuffer>
#include <QImageReader>

QImage PictureFile::read(const QString& fileName, QString* reason)
{
    QByteArray bytes;
    QString problem;
    if (RegularFile::read(fileName, kMaxBytes, &bytes, &problem) != RegularFile::Result::Read) {
        if (reason)
            *reason = problem;
        return {};
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage picture = reader.read();
    // A null image gets a reason: an unrecognised format, or any other reader error.
    if (picture.isNull() && reason)
        *reason = reader.error() == QImageReader::UnsupportedFormatError
                      ? QStringLiteral("формат рисунка не распознан")
                      : QStringLiteral("файл не удаётся прочитать как рисунок");
    return picture;
}
