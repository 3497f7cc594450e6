/* The FreeType modules of the web build: what draws a TrueType face (the
 * page carries DejaVu Sans) with its own hinting or the auto-hinter, in
 * grey levels, and in monochrome for the keyboard's legends
 * (res/keyboard_picture.cpp). The desktop's FreeType has more drivers; none
 * of them takes part in drawing these faces, so the glyphs stay the same. */
FT_USE_MODULE(FT_Module_Class, autofit_module_class)
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, psnames_module_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_raster1_renderer_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
