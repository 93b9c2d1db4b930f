# The files an install must lay down, relative to the prefix; sourced by the checks.
app_id=org.tabelaperiodica.TabelaPeriodica
installed_files=(
    bin/tabela-periodica
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/icons/hicolor/scalable/apps/$app_id.svg
)
for size in 16 32 48 64 128 256; do
    installed_files+=(share/icons/hicolor/${size}x${size}/apps/$app_id.png)
done
