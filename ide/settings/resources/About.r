// The about box's animation and its stamp sound, which MakeAboutMedia writes at build time.
resource('vide', 1, "about") { read("about.vide") }
resource('aiff', 1, "stampsound") { read("stampsound.aiff") }
