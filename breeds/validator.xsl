<?xml version="1.0" encoding="UTF-8"?>
<!--
  The general breed's check of an imported flock file. The transformation stops with a message at
  the first animal that breaks a breed rule, which refuses the import; its output is not used.
  Rules, as the plug-in applies them:
  - every event's Type is one of the breed's event names (without regard to case), or the decimal
    code of an event the breed has no name for, as the program writes it.
  Tattoos are not checked here: the program asks the plug-in's own rule of each animal it imports,
  as it does when one is added, and lets the farmer keep a tattoo outside it.
  Elements are matched by local name so that the check does not depend on the namespace.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="events"
      select="'|SOLD|PURCHASED|DIED|SERVED|WEIGHED|TAGGED|INSEMINATED|TUPPED|TUPPING|BORN|LAMBED|TREATED|DOSED|VACCINATED|SHORN|SCANNED|CONDITION SCORED|FOOT CARE|NOTE|MOVED ON|MOVED OFF|KILLED|WEANED|'"/>

  <xsl:template match="/">
    <xsl:for-each select="*/*[local-name() = 'Dedov']">
      <xsl:variable name="tattoo" select="string(*[local-name() = 'Tattoo'])"/>
      <xsl:for-each select="*[local-name() = 'Event']">
        <xsl:variable name="type" select="string(@Type)"/>
        <xsl:if test="$type = '' or contains($type, '|')
                      or (not(contains($events, concat('|', translate($type, $lower, $upper), '|')))
                          and translate($type, '0123456789', '') != '')">
          <xsl:message terminate="yes">The event '<xsl:value-of select="$type"/>' of <xsl:value-of select="$tattoo"/> is not an event of this breed.</xsl:message>
        </xsl:if>
      </xsl:for-each>
    </xsl:for-each>
    <xsl:text>valid</xsl:text>
  </xsl:template>
</xsl:stylesheet>
