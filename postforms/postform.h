#pragma once

#include <QString>

// The three postal forms, numbered as the postal service numbers them.
enum class PostForm
{
    Register = 103,     // register of registered items
    Notification = 119, // notification of delivery
    Inventory = 107     // inventory of contents
};

// The recipients a form is printed for: those carrying its mark.
inline QString postFormFilter(PostForm form)
{
    switch (form) {
    case PostForm::Register:
        return QStringLiteral("MetZakaz='True'");
    case PostForm::Notification:
        return QStringLiteral("MetUvedomlenie='True'");
    case PostForm::Inventory:
        return QStringLiteral("MetOpis='True'");
    }
    return QString();
}
