#pragma once

#include "designer/templateoperations.h"
#include "envelopes/templateenvelopes.h"

// Hands the envelope type dialog's and the print run's template requests to the designer
// templates.
class TemplateEnvelopesAdapter : public TemplateEnvelopes
{
public:
    explicit TemplateEnvelopesAdapter(TemplateOperations& templates) : m_templates(templates) {}

    void design(QWidget* parent, const QString& path) override { m_templates.design(path, parent); }
    void show(QWidget* parent, const QString& path) override { m_templates.show(path, parent); }

private:
    TemplateOperations& m_templates;
};
