# The files an install must lay down, relative to the prefix; sourced by the checks.
app_id=org.tabelaperiodica.tabelaperiodica
icon_sizes=(16 22 24 32 48 64 128 256)
installed_files=(
    bin/tabela-periodica
    share/applications/$app_id.desktop
    share/metainfo/$app_id.metainfo.xml
    share/icons/hicolor/scalable/apps/$app_id.svg
    share/man/man1/tabela-periodica.1.gz
    share/doc/tabela-periodica/copyright
    share/doc/tabela-periodica/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    installed_files+=(share/icons/hicolor/${size}x${size}/apps/$app_id.png)
done
