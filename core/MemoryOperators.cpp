// Replaced global allocation operators (being built).
