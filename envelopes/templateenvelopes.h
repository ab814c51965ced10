#pragma once

class QString;
class QWidget;

// The designer-template side of envelope printing, as the envelope type dialog and the print
// run use it. Paths name a template file in the base folder; a path that names no file gives
// an empty template.
class TemplateEnvelopes
{
public:
    virtual ~TemplateEnvelopes() = default;

    // Opens the designer modally on the template; returns when it is closed.
    virtual void design(QWidget* parent, const QString& path) = 0;
    // Lays the template out over the recipients in view and the current sender and opens
    // the preview modally; the user may print from it. Returns when it is closed.
    virtual void show(QWidget* parent, const QString& path) = 0;
};
