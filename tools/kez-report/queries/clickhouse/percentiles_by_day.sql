-- p50, p90 and p99 of each measure per day (UTC).
-- Percentiles are nearest rank: of n values in ascending order, the one at
-- rank ceil(n * p / 100); NULL (not measured) is left out.
-- Measures:
--   connect: audio connected after (ms), column audio_connected_after_ms
--   audio_loss: audio send loss over 10% (% of samples), column audio_send_loss_over_10_pct_pct
--   jitter: audio send jitter over 100 ms (% of samples), column audio_send_jitter_over_100_ms_pct
--   frame_rate: video receive frame rate at most 5 fps (% of samples), column video_receive_frame_rate_at_most_5_fps_pct
--   bit_rate: mean actual video receive bit rate (kbps), column mean_actual_video_receive_bit_rate_kbps
SELECT day, measure, count() AS calls,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 50 + 99, 100)] AS p50,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 90 + 99, 100)] AS p90,
    arraySort(groupArray(assumeNotNull(x)))[intDiv(count() * 99 + 99, 100)] AS p99
FROM (
    SELECT toString(toDate(start_utc)) AS day, 'connect' AS measure, audio_connected_after_ms AS x FROM calls WHERE audio_connected_after_ms IS NOT NULL
    UNION ALL
    SELECT toString(toDate(start_utc)) AS day, 'audio_loss' AS measure, audio_send_loss_over_10_pct_pct AS x FROM calls WHERE audio_send_loss_over_10_pct_pct IS NOT NULL
    UNION ALL
    SELECT toString(toDate(start_utc)) AS day, 'jitter' AS measure, audio_send_jitter_over_100_ms_pct AS x FROM calls WHERE audio_send_jitter_over_100_ms_pct IS NOT NULL
    UNION ALL
    SELECT toString(toDate(start_utc)) AS day, 'frame_rate' AS measure, video_receive_frame_rate_at_most_5_fps_pct AS x FROM calls WHERE video_receive_frame_rate_at_most_5_fps_pct IS NOT NULL
    UNION ALL
    SELECT toString(toDate(start_utc)) AS day, 'bit_rate' AS measure, mean_actual_video_receive_bit_rate_kbps AS x FROM calls WHERE mean_actual_video_receive_bit_rate_kbps IS NOT NULL
)
GROUP BY day, measure
ORDER BY day, measure;
