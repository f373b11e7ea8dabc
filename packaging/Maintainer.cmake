# Who answers for Tambrix's packages: the Debian package's Maintainer field and changelog, and the contact in
# the copyright file that the Debian and the Windows packages carry.
set(TAMBRIX_MAINTAINER "Tambrix maintainers <maintainers@users.noreply.c-seed-02a11ce4.example>")
