// The info strip's icons, which MakeStripIcons draws at build time: each normal, then pressed.
resource('ICON', 200, "header") { read("icon200") }
resource('ICON', 201, "header pressed") { read("icon201") }
resource('ICON', 202, "functions") { read("icon202") }
resource('ICON', 203, "functions pressed") { read("icon203") }
resource('ICON', 204, "file type") { read("icon204") }
resource('ICON', 205, "file type pressed") { read("icon205") }
resource('ICON', 206, "locked file") { read("icon206") }
resource('ICON', 207, "locked file pressed") { read("icon207") }
resource('ICON', 208, "editable file") { read("icon208") }
resource('ICON', 209, "editable file pressed") { read("icon209") }
resource('ICON', 210, "read-only volume") { read("icon210") }
resource('ICON', 211, "read-only volume pressed") { read("icon211") }
